/*
 * Forwards a change of connection state to the connect or disconnect hook, but only when the state
 * differs.
 */
#include "platform/db/TCustomConnection.h"

void TCustomConnection::SetConnected(bool value)
{
    if (value == GetConnected())
        return;
    if (value)
        DoConnect();
    else
        DoDisconnect();
}
