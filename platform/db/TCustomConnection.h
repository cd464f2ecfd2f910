#pragma once

#include "platform/db/TComponent.h"

// The base of the database connection components that datasets run on.
class TCustomConnection : public TComponent {
public:
    explicit TCustomConnection(TComponent* owner = nullptr)
        : TComponent(owner)
    {
    }
    TCustomConnection(const TCustomConnection&) = delete;
    TCustomConnection& operator=(const TCustomConnection&) = delete;
    virtual ~TCustomConnection() = default;

    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    bool Connected() const { return GetConnected(); }
    void SetConnected(bool value);

protected:
    // Raise EDatabaseError (or the engine's own error) when the connection fails.
    virtual void DoConnect() = 0;
    virtual void DoDisconnect() = 0;
    virtual bool GetConnected() const = 0;
};
