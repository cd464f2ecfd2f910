/*
 * Helpers the format readers share: raising the damaged-file error 3274, reading little-endian
 * integers, choosing a column name, and loading a whole file. None of them keeps any state.
 */
#include "platform/jet/formats/FormatTables.h"

#include "platform/jet/Collection.h"
#include "platform/jet/EngineError.h"

#include <fstream>
#include <sstream>

namespace jet::formats {

void Damaged(const std::string& file, const std::string& why)
{
    // The reason follows a colon only when one is given.
    throw EngineError(3274, "External table is not in the expected format. ('" + file + "'"
                                + (why.empty() ? "" : ": " + why) + ")",
                      "DAO.Database");
}

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    // Builds from the highest byte down: bytes 01 02 at `at` with size 2 give 0x0201, that is 513.
    // Sizes above 4 would shift the top bytes out.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::string ColumnName(const std::string& name, const std::vector<catalog::ColumnDef>& earlier,
                       const std::string& fallback)
{
    if (name.empty())
        return fallback;
    try {
        catalog::CheckName(name);
    } catch (const EngineError&) {
        return fallback;
    }
    // A name that matches an earlier column's under SameName gets the fallback.
    for (const catalog::ColumnDef& column : earlier)
        if (SameName(column.Name, name))
            return fallback;
    return name;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EngineError(errFileNotFound, "Could not find file '" + path + "'.", "DAO.Database");
    std::ostringstream bytes;
    // Reads the stream in binary mode, so line endings and NUL bytes are kept exactly.
    bytes << in.rdbuf();  // an empty file leaves `bytes` failed and empty, which is right
    return bytes.str();
}

} // namespace jet::formats
