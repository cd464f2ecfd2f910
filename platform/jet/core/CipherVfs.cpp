/*
 * An SQLite VFS that wraps the default VFS and encrypts some files. Main databases opened with
 * encrypt=1 in their URI are encrypted, and so are the journals and WAL logs of such databases. An
 * encrypted file is stored as a 64-byte header followed by 4096-byte blocks, each sealed with
 * AES-256-GCM under a key derived from the header's salt. Open opens the real file in the bytes
 * right after the CipherFile, then Classify reads or writes the header and decides whether the
 * file is encrypted. Read, Write and Truncate map plain offsets onto stored blocks through
 * ReadBlock and WriteBlock, which share one pair of scratch buffers per file; the other methods
 * pass straight through. A mutex-guarded multiset of open encrypted database names lets journals
 * and logs opened later follow their database.
 */
#include "platform/jet/core/CipherVfs.h"

#include "platform/jet/core/CryptoLibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace jet::sqlite {
namespace {

// The header takes the first 64 bytes of an encrypted file, and block 0 starts right after it.
constexpr std::size_t HeaderSize = 64;
// SQLite offsets are mapped onto plain blocks of this many bytes.
constexpr std::size_t BlockSize = 4096;
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;
// Each stored block carries its own nonce in front and its GCM tag after the ciphertext, so a full
// block takes 4096 + 28 = 4124 bytes on disk.
constexpr std::size_t Overhead = NonceSize + TagSize;
constexpr std::size_t StoredBlockSize = BlockSize + Overhead;
// This is also the HMAC-SHA256 output length, so one HMAC fills a whole key.
constexpr std::size_t KeySize = 32;
constexpr std::size_t SaltSize = 16;
// Only the first 16 of the 32 HMAC bytes are kept in the header.
constexpr std::size_t CheckSize = 16;
constexpr unsigned char FormatVersion = 1;
// Header layout: magic [0, 16), version [16], block size [20, 24) little
// endian, salt [24, 40), check [40, 56); the rest is zero.
constexpr unsigned char Magic[16] = {'Q', 'u', 'o', 'r', 'v', 'e', 'x', ' ', 'c', 'i', 'p', 'h', 'e', 'r', '\n', 0};
constexpr std::size_t VersionAt = 16, BlockSizeAt = 20, SaltAt = 24, CheckAt = 40;

// The program's key: what makes a file readable by the engine alone.
constexpr unsigned char ProgramKey[KeySize] = {
    0x14, 0x1a, 0x61, 0x30, 0xa5, 0xf4, 0x1f, 0xd6, 0xb3, 0x61, 0xa1, 0x64, 0x02, 0xf5, 0x05, 0x15,
    0x88, 0x06, 0x49, 0xdc, 0xe2, 0xa9, 0x16, 0x65, 0xe3, 0x3e, 0x29, 0x55, 0x0e, 0xb4, 0xa4, 0x49};

// Name the VFS is registered under and that EngineVfsName hands out.
const char* const VfsName = "quorvex-cipher";

// HMAC-SHA256 whose key is always KeySize bytes; it writes 32 bytes, so `out` must have room for
// 32.
void Hmac(const unsigned char* key, const unsigned char* data, std::size_t size, unsigned char* out)
{
    unsigned int length = 0;
    HMAC(EVP_sha256(), key, static_cast<int>(KeySize), data, size, out, &length);
}

// The key is HMAC(program key, label followed by salt), so only the salt is stored and the same
// salt always gives the same key.
void FileKey(const unsigned char* salt, unsigned char* key)
{
    unsigned char input[14 + SaltSize] = {'d', 'a', 't', 'a', 'b', 'a', 's', 'e', ' ', 'p', 'a', 'g', 'e', 's'};
    std::memcpy(input + 14, salt, SaltSize);
    Hmac(ProgramKey, input, sizeof input, key);
}

// A short HMAC of a fixed label under the file key; the header stores it so that a wrong key or a
// damaged salt is caught at open, before any block is decrypted.
void CheckValue(const unsigned char* key, unsigned char* check)
{
    static const unsigned char label[] = {'c', 'h', 'e', 'c', 'k'};
    unsigned char full[32];
    Hmac(key, label, sizeof label, full);
    std::memcpy(check, full, CheckSize);
}

// The file's key from a whole header; false for a damaged or foreign one.
bool ReadHeader(const unsigned char* header, unsigned char* key)
{
    if (std::memcmp(header, Magic, sizeof Magic) != 0 || header[VersionAt] != FormatVersion)
        return false;
    // Little-endian 32-bit read; the cast on the top byte keeps the 24-bit shift out of signed
    // int.
    const std::uint32_t blockSize = header[BlockSizeAt] | header[BlockSizeAt + 1] << 8
        | header[BlockSizeAt + 2] << 16 | static_cast<std::uint32_t>(header[BlockSizeAt + 3]) << 24;
    // Blocks written with another size could not be mapped with these constants.
    if (blockSize != BlockSize)
        return false;
    FileKey(header + SaltAt, key);
    unsigned char check[CheckSize];
    CheckValue(key, check);
    // Constant-time comparison of the stored and computed check values.
    return CRYPTO_memcmp(check, header + CheckAt, CheckSize) == 0;
}

// Fills a fresh header with a random salt and derives its key; it returns false only when
// RAND_bytes fails, and then `key` is left unset.
bool NewHeader(unsigned char* header, unsigned char* key)
{
    std::memset(header, 0, HeaderSize);
    std::memcpy(header, Magic, sizeof Magic);
    header[VersionAt] = FormatVersion;
    // For 4096 = 0x1000, byte 20 gets 0x00 and byte 21 gets 0x10; bytes 22 and 23 stay zero from
    // the memset.
    header[BlockSizeAt] = BlockSize & 0xFF;
    header[BlockSizeAt + 1] = (BlockSize >> 8) & 0xFF;
    if (RAND_bytes(header + SaltAt, SaltSize) != 1)
        return false;
    FileKey(header + SaltAt, key);
    CheckValue(key, header + CheckAt);
    return true;
}

// Main database files open as encrypted, by the name SQLite gives them; a
// journal or log of one of them is encrypted too.
std::mutex RegistryMutex;
// A multiset, since one database can be open through several handles; each FileState removes a
// single entry, so a name stays listed while any handle is open.
std::multiset<std::string> EncryptedDatabases;

// Per-open-file state, owned by its CipherFile from a successful Open until Close.
struct FileState {
    // The default VFS's file, living in the same SQLite allocation just after the CipherFile.
    sqlite3_file* Real = nullptr;
    bool Encrypted = false;
    // Filled by Classify and meaningful only when Encrypted is true.
    unsigned char Key[KeySize] = {};
    // Non-empty only for an encrypted main database that Classify put in the registry.
    std::string RegisteredName;
    EVP_CIPHER_CTX* Cipher = nullptr;
    // Scratch space for one stored block and one plain block, shared by every ReadBlock and
    // WriteBlock call, so their contents last only until the next call.
    std::vector<unsigned char> Stored = std::vector<unsigned char>(StoredBlockSize);
    std::vector<unsigned char> Plain = std::vector<unsigned char>(BlockSize);

    ~FileState()
    {
        // A plain file never needed the library, nor loads it now.
        if (crypto::Loaded()) {
            EVP_CIPHER_CTX_free(Cipher);
            OPENSSL_cleanse(Key, sizeof Key);
        }
        // Removes just this handle's copy of the name.
        if (!RegisteredName.empty()) {
            const std::lock_guard lock(RegistryMutex);
            EncryptedDatabases.erase(EncryptedDatabases.find(RegisteredName));
        }
    }
};

// The object SQLite allocates; Base comes first so that the sqlite3_file pointer SQLite passes can
// be cast back to a CipherFile.
struct CipherFile {
    sqlite3_file Base;
    FileState* State;
};

// Only valid between a successful Open and Close; State is null outside that span.
FileState& StateOf(sqlite3_file* file)
{
    return *reinterpret_cast<CipherFile*>(file)->State;
}

sqlite3_file* RealOf(sqlite3_file* file)
{
    return StateOf(file).Real;
}

sqlite3_vfs* Underlying(sqlite3_vfs* vfs)
{
    // Register stores the default VFS in pAppData.
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// ------------------------------------------------------------ block layer

std::int64_t StoredOffset(std::int64_t block)
{
    // Block n starts at 64 + n * 4124; for example, block 2 starts at 8312.
    return static_cast<std::int64_t>(HeaderSize) + block * static_cast<std::int64_t>(StoredBlockSize);
}

// The inverse of the block layout: each full stored block counts 4096, and a partial tail counts
// its length minus 28, or 0 if it is 28 bytes or less. For example, a stored size of 64 + 4124 +
// 128 = 4316 gives 4096 + 100 = 4196.
std::int64_t PlainSize(std::int64_t storedSize)
{
    if (storedSize <= static_cast<std::int64_t>(HeaderSize))
        return 0;
    const std::int64_t data = storedSize - static_cast<std::int64_t>(HeaderSize);
    const std::int64_t rest = data % static_cast<std::int64_t>(StoredBlockSize);
    return data / static_cast<std::int64_t>(StoredBlockSize) * static_cast<std::int64_t>(BlockSize)
        + (rest > static_cast<std::int64_t>(Overhead) ? rest - static_cast<std::int64_t>(Overhead) : 0);
}

int StoredSize(FileState& state, std::int64_t& size)
{
    sqlite3_int64 stored = 0;
    // Size of the real file, header included.
    const int rc = state.Real->pMethods->xFileSize(state.Real, &stored);
    size = stored;
    return rc;
}

void BlockNumberBytes(std::int64_t block, unsigned char* bytes)
{
    // The block index as 8 little-endian bytes, used as GCM additional data; this binds each block
    // to its position, so a block moved to another slot fails its tag.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(block) >> (8 * i));
}

// Reads and decrypts block `block` into state.Plain; `length` is its size
// (0 past the end). A block that fails its tag is damage: SQLITE_IOERR_DATA.
int ReadBlock(FileState& state, std::int64_t storedSize, std::int64_t block, std::size_t& length)
{
    length = 0;
    const std::int64_t offset = StoredOffset(block);
    // A block at or past the end simply does not exist yet: length 0, not an error.
    if (offset >= storedSize)
        return SQLITE_OK;
    // The last stored block may be shorter than a full one.
    const auto available = static_cast<std::size_t>(std::min<std::int64_t>(StoredBlockSize, storedSize - offset));
    // A fragment no larger than the nonce and tag cannot hold any data.
    if (available <= Overhead)
        return SQLITE_IOERR_DATA;
    const int rc = state.Real->pMethods->xRead(state.Real, state.Stored.data(), static_cast<int>(available), offset);
    if (rc != SQLITE_OK)
        return rc;
    // GCM does not pad, so the plain length equals the ciphertext length.
    const std::size_t size = available - Overhead;
    unsigned char number[8];
    BlockNumberBytes(block, number);
    EVP_CIPHER_CTX* cipher = state.Cipher;
    int out = 0;
    const unsigned char* nonce = state.Stored.data();
    const unsigned char* data = nonce + NonceSize;
    unsigned char* tag = state.Stored.data() + NonceSize + size;
    // Order matters: set key and nonce, feed the block number as additional data, decrypt, set the
    // expected tag, then Final checks it and fails on any mismatch.
    const bool ok = EVP_DecryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, state.Key, nonce) == 1
        && EVP_DecryptUpdate(cipher, nullptr, &out, number, sizeof number) == 1
        && EVP_DecryptUpdate(cipher, state.Plain.data(), &out, data, static_cast<int>(size)) == 1
        && EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, TagSize, tag) == 1
        && EVP_DecryptFinal_ex(cipher, state.Plain.data() + out, &out) == 1;
    if (!ok)
        return SQLITE_IOERR_DATA;
    length = size;
    return SQLITE_OK;
}

// Encrypts the first `length` bytes of state.Plain as block `block`.
int WriteBlock(FileState& state, std::int64_t block, std::size_t length)
{
    unsigned char number[8];
    BlockNumberBytes(block, number);
    // A fresh random nonce on every write, so rewriting a block never reuses a nonce under the
    // same key.
    unsigned char* nonce = state.Stored.data();
    unsigned char* data = nonce + NonceSize;
    EVP_CIPHER_CTX* cipher = state.Cipher;
    int out = 0;
    const bool ok = RAND_bytes(nonce, NonceSize) == 1
        && EVP_EncryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, state.Key, nonce) == 1
        && EVP_EncryptUpdate(cipher, nullptr, &out, number, sizeof number) == 1
        && EVP_EncryptUpdate(cipher, data, &out, state.Plain.data(), static_cast<int>(length)) == 1
        && EVP_EncryptFinal_ex(cipher, data + out, &out) == 1
        && EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, TagSize, data + length) == 1;
    if (!ok)
        return SQLITE_IOERR_WRITE;
    // Writes nonce, ciphertext and tag as length + 28 bytes at the block's stored offset.
    return state.Real->pMethods->xWrite(state.Real, state.Stored.data(), static_cast<int>(length + Overhead),
                                        StoredOffset(block));
}

// ------------------------------------------------------------- io methods

int Close(sqlite3_file* file)
{
    auto* cipherFile = reinterpret_cast<CipherFile*>(file);
    sqlite3_file* real = cipherFile->State->Real;
    // Closes the real file only if it has methods.
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    // The destructor frees the cipher context, wipes the key and unregisters the name.
    delete cipherFile->State;
    cipherFile->State = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    FileState& state = StateOf(file);
    // Plain files pass through untouched.
    if (!state.Encrypted)
        return state.Real->pMethods->xRead(state.Real, buffer, amount, offset);
    std::int64_t storedSize = 0;
    if (const int rc = StoredSize(state, storedSize); rc != SQLITE_OK)
        return rc;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    const auto total = static_cast<std::size_t>(amount);
    // Copies block by block. For example, offset 6000 and amount 4096 take 2192 bytes from block
    // 1, starting at 1904, then 1904 bytes from block 2.
    while (done < total) {
        const std::int64_t position = offset + static_cast<std::int64_t>(done);
        const std::size_t within = static_cast<std::size_t>(position % static_cast<std::int64_t>(BlockSize));
        std::size_t length = 0;
        if (const int rc = ReadBlock(state, storedSize, position / static_cast<std::int64_t>(BlockSize), length);
            rc != SQLITE_OK)
            return rc;
        // Reading past the plain end: SQLite expects the rest zero-filled and
        // SQLITE_IOERR_SHORT_READ.
        if (within >= length) {
            std::memset(out + done, 0, total - done);
            return SQLITE_IOERR_SHORT_READ;
        }
        const std::size_t take = std::min(length - within, total - done);
        std::memcpy(out + done, state.Plain.data() + within, take);
        done += take;
        // A block shorter than 4096 is the last one, so nothing lies after it.
        if (length < BlockSize && done < total) {
            std::memset(out + done, 0, total - done);
            return SQLITE_IOERR_SHORT_READ;
        }
    }
    return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    FileState& state = StateOf(file);
    if (!state.Encrypted)
        return state.Real->pMethods->xWrite(state.Real, buffer, amount, offset);
    std::int64_t storedSize = 0;
    if (const int rc = StoredSize(state, storedSize); rc != SQLITE_OK)
        return rc;
    const auto* in = static_cast<const unsigned char*>(buffer);
    // Plain length now, which decides which blocks already hold data.
    const std::int64_t plainSize = PlainSize(storedSize);
    const std::int64_t end = offset + amount;
    const auto blockSize = static_cast<std::int64_t>(BlockSize);
    // A gap between the end of the file and the write reads as zeros.
    for (std::int64_t block = std::min<std::int64_t>(offset, plainSize) / blockSize; block * blockSize < end; ++block) {
        const std::int64_t blockStart = block * blockSize;
        // Plain bytes the block already holds, from 0 to 4096.
        const auto present = static_cast<std::size_t>(std::clamp<std::int64_t>(plainSize - blockStart, 0, blockSize));
        // The new length is the larger of what exists and what the write reaches, so a write never
        // shortens a block.
        const std::size_t length = std::max(present, static_cast<std::size_t>(std::min(blockSize, end - blockStart)));
        // When the write covers the whole new block, the old contents are not needed.
        const bool whole = offset <= blockStart && end >= blockStart + static_cast<std::int64_t>(length);
        std::size_t read = 0;
        // Otherwise the existing bytes are decrypted so they can be merged.
        if (!whole && present > 0)
            if (const int rc = ReadBlock(state, storedSize, block, read); rc != SQLITE_OK)
                return rc;
        // Bytes past what was read are zero, for a gap or for growth.
        std::memset(state.Plain.data() + read, 0, length - read);
        const std::int64_t from = std::max<std::int64_t>(offset, blockStart);
        const std::int64_t to = std::min(end, blockStart + static_cast<std::int64_t>(length));
        // Gap blocks have nothing to copy and are written as zeros.
        if (to > from)
            std::memcpy(state.Plain.data() + (from - blockStart), in + (from - offset), static_cast<std::size_t>(to - from));
        // Each touched block is re-encrypted whole with a new nonce.
        if (const int rc = WriteBlock(state, block, length); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    FileState& state = StateOf(file);
    if (!state.Encrypted)
        return state.Real->pMethods->xTruncate(state.Real, size);
    std::int64_t storedSize = 0;
    if (const int rc = StoredSize(state, storedSize); rc != SQLITE_OK)
        return rc;
    // SQLite grows files by writing; a larger size leaves the file as it is.
    if (size >= PlainSize(storedSize))
        return SQLITE_OK;
    // Whole blocks kept, plus the kept bytes of a partial last block.
    const std::int64_t blocks = size / static_cast<std::int64_t>(BlockSize);
    const auto tail = static_cast<std::size_t>(size % static_cast<std::int64_t>(BlockSize));
    // The partial block is rewritten shorter so that its tag covers only the kept bytes. For
    // example, size 5000 gives 1 block and a 904-byte tail, and the file is cut at 64 + 4124 + 904
    // + 28 = 5120.
    if (tail > 0) {
        std::size_t length = 0;
        // ReadBlock loads Plain, and WriteBlock then seals its first `tail` bytes.
        if (const int rc = ReadBlock(state, storedSize, blocks, length); rc != SQLITE_OK)
            return rc;
        if (const int rc = WriteBlock(state, blocks, tail); rc != SQLITE_OK)
            return rc;
    }
    return state.Real->pMethods->xTruncate(state.Real,
                                           StoredOffset(blocks) + (tail > 0 ? static_cast<std::int64_t>(tail + Overhead) : 0));
}

int Sync(sqlite3_file* file, int flags)
{
    // Syncing, locking and sector size need no translation and go to the real file.
    return RealOf(file)->pMethods->xSync(RealOf(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    FileState& state = StateOf(file);
    if (!state.Encrypted)
        return state.Real->pMethods->xFileSize(state.Real, size);
    std::int64_t storedSize = 0;
    const int rc = StoredSize(state, storedSize);
    *size = PlainSize(storedSize);
    return rc;
}

int Lock(sqlite3_file* file, int level)
{
    return RealOf(file)->pMethods->xLock(RealOf(file), level);
}

int Unlock(sqlite3_file* file, int level)
{
    return RealOf(file)->pMethods->xUnlock(RealOf(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* reserved)
{
    return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), reserved);
}

int FileControl(sqlite3_file* file, int op, void* argument)
{
    // Size hints speak of the plain file; the stored one is larger.
    if (StateOf(file).Encrypted && (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE))
        return SQLITE_OK;
    return RealOf(file)->pMethods->xFileControl(RealOf(file), op, argument);
}

int SectorSize(sqlite3_file* file)
{
    return RealOf(file)->pMethods->xSectorSize(RealOf(file));
}

int DeviceCharacteristics(sqlite3_file* file)
{
    // For plain files the real flags are returned unchanged.
    const int real = RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file));
    // A block rewritten whole is neither atomic nor safe for its neighbours.
    return StateOf(file).Encrypted ? real & SQLITE_IOCAP_UNDELETABLE_WHEN_OPEN : real;
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    // Shared-memory calls go straight to the real file.
    return RealOf(file)->pMethods->xShmMap(RealOf(file), region, size, extend, memory);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return RealOf(file)->pMethods->xShmLock(RealOf(file), offset, n, flags);
}

void ShmBarrier(sqlite3_file* file)
{
    RealOf(file)->pMethods->xShmBarrier(RealOf(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return RealOf(file)->pMethods->xShmUnmap(RealOf(file), deleteFlag);
}

// Version 2: no memory mapping, which would show the stored bytes.
const sqlite3_io_methods Methods = {
    2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
    DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr,
};

// Whether a file that is new (empty) is to be encrypted: a main database
// asked so by its URI, a journal or log of an encrypted database.
bool EncryptNew(sqlite3_filename name, int flags)
{
    // A main database follows its URI's `encrypt` parameter, which defaults to off.
    if (flags & SQLITE_OPEN_MAIN_DB)
        return sqlite3_uri_boolean(name, "encrypt", 0) != 0;
    // A journal or WAL name maps back to its database name, which is looked up in the registry.
    const char* database = sqlite3_filename_database(name);
    const std::lock_guard lock(RegistryMutex);
    return database && EncryptedDatabases.count(database) > 0;
}

// Decides whether the file just opened is encrypted; SQLITE_NOTADB for a
// file that carries the magic of one but a damaged header.
int Classify(FileState& state, sqlite3_filename name, int flags)
{
    sqlite3_file* real = state.Real;
    std::int64_t size = 0;
    if (const int rc = StoredSize(state, size); rc != SQLITE_OK)
        return rc;
    // Zero-filled, so a short read leaves the rest zero.
    unsigned char header[HeaderSize] = {};
    if (size > 0) {
        const int length = static_cast<int>(std::min<std::int64_t>(size, HeaderSize));
        if (const int rc = real->pMethods->xRead(real, header, length, 0); rc != SQLITE_OK)
            return rc;
        // A file shorter than the magic, or without it, is plain and stays plain.
        if (size < static_cast<std::int64_t>(sizeof Magic) || std::memcmp(header, Magic, sizeof Magic) != 0)
            return SQLITE_OK;
        // The crypto library is loaded only once an encrypted file is met.
        if (!crypto::Load())
            return SQLITE_CANTOPEN;
        // The magic is there but the header is short or fails its check.
        if (size < static_cast<std::int64_t>(HeaderSize) || !ReadHeader(header, state.Key))
            return SQLITE_NOTADB;
    } else {
        // A read-only handle cannot write a header, so its empty file stays plain.
        if ((flags & SQLITE_OPEN_READONLY) || !EncryptNew(name, flags))
            return SQLITE_OK;
        if (!crypto::Load())
            return SQLITE_CANTOPEN;
        if (!NewHeader(header, state.Key))
            return SQLITE_IOERR_WRITE;
        // The header is written before any SQLite data, so it always holds the first 64 bytes.
        if (const int rc = real->pMethods->xWrite(real, header, HeaderSize, 0); rc != SQLITE_OK)
            return rc;
    }
    // One context per file, reused by every block operation.
    state.Cipher = EVP_CIPHER_CTX_new();
    if (!state.Cipher)
        return SQLITE_NOMEM;
    state.Encrypted = true;
    // Only main databases are registered; their journals and logs look them up.
    if (flags & SQLITE_OPEN_MAIN_DB) {
        const std::lock_guard lock(RegistryMutex);
        state.RegisteredName = name;
        EncryptedDatabases.insert(state.RegisteredName);
    }
    return SQLITE_OK;
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* cipherFile = reinterpret_cast<CipherFile*>(file);
    // Cleared first, so that SQLite does not call Close on a file whose Open failed.
    cipherFile->Base.pMethods = nullptr;
    cipherFile->State = nullptr;
    sqlite3_vfs* base = Underlying(vfs);
    // The real file sits right after the CipherFile; Register sized szOsFile to hold both.
    auto* real = reinterpret_cast<sqlite3_file*>(cipherFile + 1);
    int rc = base->xOpen(base, name, real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    auto state = std::make_unique<FileState>();
    state->Real = real;
    // Only main databases, main journals and WAL files are classified; every other file stays
    // plain.
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)))
        rc = Classify(*state, name, flags);
    if (rc != SQLITE_OK) {
        // Classify registers the name only as its last step, so the unique_ptr can free a failed
        // state with nothing to unregister.
        real->pMethods->xClose(real);
        return rc;
    }
    // Ownership passes to the CipherFile and ends in Close.
    cipherFile->State = state.release();
    cipherFile->Base.pMethods = &Methods;
    return SQLITE_OK;
}

// ----------------------------------------------------- the rest of the VFS

int Delete(sqlite3_vfs* vfs, const char* name, int syncDirectory)
{
    // The remaining VFS calls forward to the default VFS and work on names, not contents.
    return Underlying(vfs)->xDelete(Underlying(vfs), name, syncDirectory);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    return Underlying(vfs)->xAccess(Underlying(vfs), name, flags, result);
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return Underlying(vfs)->xFullPathname(Underlying(vfs), name, size, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* name)
{
    return Underlying(vfs)->xDlOpen(Underlying(vfs), name);
}

void DlError(sqlite3_vfs* vfs, int size, char* message)
{
    Underlying(vfs)->xDlError(Underlying(vfs), size, message);
}

void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void)
{
    return Underlying(vfs)->xDlSym(Underlying(vfs), library, symbol);
}

void DlClose(sqlite3_vfs* vfs, void* library)
{
    Underlying(vfs)->xDlClose(Underlying(vfs), library);
}

int Randomness(sqlite3_vfs* vfs, int size, char* out)
{
    return Underlying(vfs)->xRandomness(Underlying(vfs), size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds)
{
    return Underlying(vfs)->xSleep(Underlying(vfs), microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* now)
{
    return Underlying(vfs)->xCurrentTime(Underlying(vfs), now);
}

int GetLastError(sqlite3_vfs* vfs, int size, char* message)
{
    return Underlying(vfs)->xGetLastError(Underlying(vfs), size, message);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return Underlying(vfs)->xCurrentTimeInt64(Underlying(vfs), now);
}

// Builds the single static VFS wrapping the default one and registers it without making it the
// default, so only callers naming it use it.
sqlite3_vfs* Register()
{
    static sqlite3_vfs vfs;
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    vfs.iVersion = 2;
    // Room for the CipherFile followed by the default VFS's file.
    vfs.szOsFile = static_cast<int>(sizeof(CipherFile)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = VfsName;
    vfs.pAppData = base;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

} // namespace

const char* EngineVfsName()
{
    // A function-local static, so Register runs once, even with several threads calling.
    static const sqlite3_vfs* const vfs = Register();
    return vfs->zName;
}

// Percent-encodes every byte except letters, digits and - . _ ~ /, then asks for encryption; for
// example, "/a b.db" becomes "file:/a%20b.db?encrypt=1".
std::string EncryptedFileUri(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri + "?encrypt=1";
}

bool IsEncrypted(sqlite3* db, const char* schema)
{
    sqlite3_file* file = nullptr;
    // Checks that the schema's file uses these methods before treating it as a CipherFile.
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &Methods)
        return false;
    return StateOf(file).Encrypted;
}

bool IsEncryptedFile(const std::string& path)
{
    // Checks only the magic, without checking the header or loading crypto; a missing file or one
    // under 16 bytes gives false.
    std::ifstream file(path, std::ios::binary);
    char start[sizeof Magic] = {};
    return file.read(start, sizeof start) && std::memcmp(start, Magic, sizeof Magic) == 0;
}

} // namespace jet::sqlite
