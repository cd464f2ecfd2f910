/*
 * Turns failures into the engine's errors. ErrorRecord wraps a copy of an EngineError as an Error
 * for the Errors collection. ErrorState::Record replaces that list with the newest failure.
 * ForeignError maps standard exceptions to engine numbers, and the Raise helpers throw EngineError
 * with the engine's texts.
 */
#include "platform/jet/core/EngineObject.h"

#include <cerrno>
#include <filesystem>
#include <new>

namespace jet::impl {
namespace {

namespace fs = std::filesystem;

// Holds the error by value, so the record outlives the exception it came from.
class ErrorRecord : public Error {
public:
    explicit ErrorRecord(const EngineError& error) : Copy(error) {}
    int Number() const override { return Copy.Number(); }
    std::string Source() const override { return Copy.Source(); }
    std::string Description() const override { return Copy.Description(); }
    std::string HelpFile() const override { return Copy.HelpFile(); }
    int HelpContext() const override { return Copy.HelpContext(); }

private:
    EngineError Copy;
};

} // namespace

void ErrorState::Record(const EngineError& error)
{
    // Only the last failing call's errors are kept: every Record starts from an empty list.
    Errors.clear();
    // A source's failure lists the source's messages first, then the engine's
    // own error, as the old engine did.
    if (const auto* sourceError = dynamic_cast<const SourceError*>(&error))
        for (const EngineError& record : sourceError->SourceRecords())
            Errors.push_back(std::make_shared<ErrorRecord>(record));
    // The engine's own error always comes last in the list.
    Errors.push_back(std::make_shared<ErrorRecord>(error));
}

EngineError ForeignError(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const fs::filesystem_error*>(&error)) {
        const std::string path = failure->path1().string();
        // Chooses on the errno value of the file system error's code. For example, ENOENT for a
        // missing folder gives 3044 with the path quoted.
        switch (failure->code().value()) {
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return EngineError(3055, "Not a valid file name. ('" + path + "')");
        case ENOENT:
        case ENOTDIR:
            return EngineError(3044, "'" + path + "' is not a valid path. Make sure that the path name is spelled "
                                     "correctly and that you are connected to the server on which the file resides.");
        case ENOSPC:
        case EDQUOT:
            return EngineError(errDiskFull, "Not enough space on disk. ('" + path + "')");
        default:
            return EngineError(3051, "The database engine cannot open the file '" + path + "'. "
                                         + failure->code().message() + ".");
        }
    }
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return EngineError(7, "Out of memory.");
    // The exception's own what() text is kept inside the 3000 message.
    return EngineError(3000, std::string("Reserved error (") + error.what() + "); there is no message for this error.");
}

void Raise(int number, const std::string& description, const std::string& source)
{
    throw EngineError(number, description, source);
}

void RaiseClosed()
{
    Raise(errObjectClosed, "Object invalid or no longer set.");
}

void RaiseNotSupported(const std::string& what)
{
    // `what` is a plural phrase: "Clones of forward-only recordsets" reads "... Clones of
    // forward-only recordsets are not supported by this engine."
    Raise(errNotSupported, "Operation is not supported for this type of object. " + what
                               + " are not supported by this engine.");
}

} // namespace jet::impl
