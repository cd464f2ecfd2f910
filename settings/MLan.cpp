/*
 * Holds the interface texts and messages of one language in a single, lazily created MLan object.
 * Construction and SetLanguage both fill the slot arrays from the built-in tables that TablesOf
 * picks, storing each entry at the index given by its slot number. Message builds a user message
 * from those arrays, putting a name in and adding a reason that SystemReason takes from the same
 * language's table.
 */
#include "settings/MLan.h"

#include "settings/MLanTables.h"

#include <cerrno>
#include <memory>
#include <stdexcept>

// A built-in table with a missing or extra row fails to compile here.
static_assert(std::tuple_size_v<MLanTable> == MLanTexts::SlotCount);
static_assert(std::tuple_size_v<MLanMessageTable> == MLanMessages::MessageCount);

const std::string& MLanTexts::operator[](int slot) const
{
    if (slot < 1 || slot > SlotCount)
        throw std::out_of_range("No interface text slot " + std::to_string(slot));
    // Slot k is stored at index k because index 0 is left unused.
    return texts[static_cast<std::size_t>(slot)];
}

const std::string& MLanMessages::operator[](int message) const
{
    if (message < 1 || message > MessageCount)
        throw std::out_of_range("No interface message " + std::to_string(message));
    return texts[static_cast<std::size_t>(message)];
}

namespace {

std::unique_ptr<MLan>& Instance()
{
    static std::unique_ptr<MLan> instance;
    return instance;
}

// The built-in texts and messages of a language; null for an unknown code.
struct MLanLanguage {
    const MLanTable* texts;
    const MLanMessageTable* messages;
};

MLanLanguage TablesOf(int language)
{
    switch (language) {
    case LAN_ENGLISH:
        return {&MLanEnglish, &MLanEnglishMessages};
    case LAN_CHINESE_SIMPLIFIED:
        return {&MLanChineseSimplified, &MLanChineseSimplifiedMessages};
    case LAN_CHINESE_TRADITIONAL:
        return {&MLanChineseTraditional, &MLanChineseTraditionalMessages};
    default:
        return {nullptr, nullptr};
    }
}

} // namespace

MLan::MLan()
{
    LoadTexts();
}

MLan* MLan::GetInstance()
{
    std::unique_ptr<MLan>& instance = Instance();
    if (!instance)
        instance.reset(new MLan);
    return instance.get();
}

void MLan::ResetForTesting()
{
    std::unique_ptr<MLan>& instance = Instance();
    // The temporary's constructor reloads the default language, and assigning it copies those
    // texts into the object that callers already point to.
    if (instance)
        *instance = MLan();
}

bool MLan::SetLanguage(int code)
{
    if (code == Language)
        return false;
    Language = code;
    LoadTexts();
    return true;
}

void MLan::LoadTexts()
{
    const MLanLanguage tables = TablesOf(Language);
    if (!tables.texts || !tables.messages)
        return;
    // Each entry is written at its own slot number, so a table that lists every slot replaces all
    // of the previous language's texts.
    for (const MLanEntry& entry : *tables.texts)
        Texts.texts[static_cast<std::size_t>(entry.slot)] = entry.text;
    for (const MLanEntry& entry : *tables.messages)
        Messages.texts[static_cast<std::size_t>(entry.slot)] = entry.text;
}

std::string MLan::Message(int message, const std::string& name, int systemError) const
{
    std::string text = Messages[message];
    // Only the first "%1" is replaced. For example, MSG_CANNOT_WRITE_FILE with the name "a.txt"
    // and the error EACCES gives the English text "Cannot write "a.txt": no permission".
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, name);
    if (const std::string reason = SystemReason(systemError); !reason.empty())
        text += ": " + reason;
    return text;
}

std::string MLan::SystemReason(int systemError) const
{
    switch (systemError) {
    case EACCES:
    case EPERM:
    case EROFS:
        return Messages[MSG_REASON_NO_PERMISSION];
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Messages[MSG_REASON_NO_SPACE];
    case ENOENT:
    case ENOTDIR:
        return Messages[MSG_REASON_NO_FOLDER];
    default:
        return {};
    }
}

std::string MLan::LocaleName() const
{
    switch (Language) {
    case LAN_CHINESE_SIMPLIFIED:
        return "zh_CN";
    case LAN_CHINESE_TRADITIONAL:
        return "zh_TW";
    default:
        return "en";
    }
}
