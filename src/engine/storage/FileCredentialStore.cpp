/*
 * Keeps named credentials in a map and mirrors them to one file sealed with AES-256-GCM, under a
 * key from a separate source. The first get, set or remove reads, opens and parses that file into
 * the map; later lookups use the map alone. A set, or a remove that finds its name, seals the
 * whole map again and replaces the file.
 */
#include "engine/storage/FileCredentialStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/Paths.h"

namespace engine {
namespace {

// A sealed file is these 4 bytes, then the nonce, the ciphertext and the tag. The 4 bytes are
// authenticated too, so files sealed with other values here no longer open.
constexpr char Magic[4] = {'Q', 'C', 'S', '1'};
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;
// Far more than a handful of tokens; a larger file is not ours.
constexpr std::uintmax_t MaxDataFileSize = 1u << 20;

using Bytes = std::vector<std::uint8_t>;

// Zeroes a buffer that held plain credentials before its memory goes back.
struct Cleansed {
    std::string text;
    ~Cleansed() {
        // Covers only the buffer held at destruction, so text should be filled by one assignment:
        // growing it would free earlier buffers unwiped.
        if (!text.empty())
            OPENSSL_cleanse(text.data(), text.size());
    }
};

bool ensurePrivateDir(const std::filesystem::path& dir, std::string& error) {
    std::error_code ec;
    // A bare file name has an empty parent path, meaning the current folder, which needs no
    // creating.
    if (dir.empty())
        return true;
    if (!std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot create folder " + dir.string() + ": " + ec.message();
            return false;
        }
        // Only a folder made here is narrowed to its owner; one that already exists keeps its
        // permissions.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    return true;
}

// Sets missing for a file that is not there, an ordinary first run, and leaves error untouched
// then; other failures fill error.
std::optional<Bytes> readFile(const std::filesystem::path& path, std::string& error, bool& missing) {
    missing = false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        missing = true;
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before reading, so an oversized file is not pulled into memory. Exactly 1048576
    // bytes still pass.
    if (ec || size > MaxDataFileSize) {
        error = ec ? "cannot size " + path.string() + ": " + ec.message() : path.string() + " is too large";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return data;
}

// Writes beside the target and renames over it, so a crash leaves the old file or the new one.
bool writeFileAtomically(const std::filesystem::path& path, const Bytes& data, std::string& error) {
    if (!ensurePrivateDir(path.parent_path(), error))
        return false;
    // Kept in the target's own folder because rename replaces a file atomically only within one
    // filesystem.
    const std::filesystem::path tmp = path.string() + ".tmp";
    // O_TRUNC drops what an interrupted write left behind. The mode given here applies only to a
    // newly created file, so fchmod narrows a leftover one as well.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    std::size_t written = 0;
    while (written < data.size()) {
        // A write may accept fewer bytes than offered, so the next round continues from the count
        // reached; an interrupted call is simply repeated.
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // The bytes must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot finish " + tmp.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::optional<Bytes> seal(const Bytes& key, const std::string& plain, std::string& error) {
    // GCM ciphertext is as long as its plaintext, so the size is known up front: the 2 bytes of
    // "{}" give 4 + 12 + 2 + 16 = 34.
    Bytes out(sizeof(Magic) + NonceSize + plain.size() + TagSize);
    std::memcpy(out.data(), Magic, sizeof(Magic));
    std::uint8_t* nonce = out.data() + sizeof(Magic);
    // GCM loses its protection when a nonce repeats under one key, so each seal draws a new one.
    // It is stored unencrypted because open() needs it.
    if (RAND_bytes(nonce, NonceSize) != 1) {
        error = "no random nonce";
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    std::uint8_t* cipher = nonce + NonceSize;
    // The order matters: the nonce length is set before the nonce, and the tag can be fetched only
    // after the final step. The update with a null output authenticates Magic without encrypting
    // it.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(Magic),
                          sizeof(Magic)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        (total = len, EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + plain.size()) == 1;
    if (!ok) {
        error = "encryption failed";
        return std::nullopt;
    }
    return out;
}

bool open(const Bytes& key, const Bytes& data, Cleansed& plain, std::string& error) {
    // The 32-byte minimum keeps the subtraction for cipherSize from wrapping; a 34-byte file
    // leaves 2 bytes of ciphertext.
    if (data.size() < sizeof(Magic) + NonceSize + TagSize ||
        std::memcmp(data.data(), Magic, sizeof(Magic)) != 0) {
        error = "not a credential file";
        return false;
    }
    const std::uint8_t* nonce = data.data() + sizeof(Magic);
    const std::uint8_t* cipher = nonce + NonceSize;
    const std::size_t cipherSize = data.size() - sizeof(Magic) - NonceSize - TagSize;
    // Copied because the call that sets the tag takes a non-const pointer.
    Bytes tag(cipher + cipherSize, cipher + cipherSize + TagSize);
    plain.text.assign(cipherSize, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int len = 0;
    // Repeats the steps of seal(), with Magic authenticated in the same way. Plaintext is written
    // before the final step checks the tag, so plain may be used only when this function returns
    // true.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(Magic),
                          sizeof(Magic)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.text.data()), &len, cipher,
                          static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.text.data()) + len, &len) == 1;
    if (!ok) {
        error = "the data does not open with the key (damaged, or sealed under another key)";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FileKeySource::load(std::string& error) {
    bool missing = false;
    auto data = readFile(path_, error, missing);
    if (missing) {
        error = "no key yet";
        return std::nullopt;
    }
    if (!data)
        return std::nullopt;
    // The cipher takes the key as a bare pointer without a length, so the size has to be verified
    // here.
    if (data->size() != FileCredentialStore::KeySize) {
        error = "the key file " + path_.string() + " is damaged";
        return std::nullopt;
    }
    return data;
}

std::optional<std::vector<std::uint8_t>> FileKeySource::create(std::string& error) {
    Bytes key(FileCredentialStore::KeySize);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        error = "no random key";
        return std::nullopt;
    }
    // The key is handed out only once it is on disk; otherwise data could be sealed under a key
    // that is gone after a restart.
    if (!writeFileAtomically(path_, key, error))
        return std::nullopt;
    return key;
}

// The key source must not be null, since loading and saving call it unchecked. No file is read
// until the first access.
FileCredentialStore::FileCredentialStore(std::filesystem::path dataPath,
                                         std::unique_ptr<CredentialKeySource> keys)
    : dataPath_(std::move(dataPath)), keys_(std::move(keys)) {}

std::unique_ptr<FileCredentialStore> FileCredentialStore::createInUserDataDir() {
    const auto dir = userDataDir();
    return std::make_unique<FileCredentialStore>(
        dir / "credentials.bin", std::make_unique<FileKeySource>(dir / "keys" / "credentials.key"));
}

void FileCredentialStore::ensureLoaded() {
    if (loaded_)
        return;
    // Set before reading, so a failed load is not retried: the store stays empty and the next set
    // replaces the file.
    loaded_ = true;
    values_.clear();
    std::string error;
    bool missing = false;
    auto data = readFile(dataPath_, error, missing);
    // No key is loaded on this path; writeAll() obtains one when something is first stored.
    if (missing)
        return;
    if (!data) {
        log::warning("FileCredentialStore: credentials unreadable, starting empty. reason={}", error);
        return;
    }
    // The key is kept even if the data then fails to open, so the next write seals under the same
    // key.
    key_ = keys_->load(error);
    if (!key_) {
        log::warning("FileCredentialStore: credentials unreadable, starting empty. reason={}", error);
        return;
    }
    Cleansed plain;
    if (!open(*key_, *data, plain, error)) {
        log::warning("FileCredentialStore: credentials unreadable, starting empty. reason={}", error);
        return;
    }
    try {
        const auto json = nlohmann::json::parse(plain.text);
        if (!json.is_object())
            throw std::invalid_argument("not an object");
        // Entries that are not strings are skipped, and so vanish from the file at the next write.
        for (const auto& [name, value] : json.items())
            if (value.is_string())
                values_[name] = value.get<std::string>();
    } catch (const std::exception&) {
        values_.clear();
        // The exception's own text is kept out of the log, because a parse error can quote the
        // content.
        log::warning("FileCredentialStore: credentials unreadable, starting empty. reason=malformed content");
    }
}

// Callers run ensureLoaded() first; without it the file would be replaced by a map lacking the
// stored entries.
bool FileCredentialStore::writeAll() {
    std::string error;
    if (!key_) {
        // An existing key is preferred. A new one is created only when loading fails, and data
        // sealed under an earlier key then no longer opens.
        key_ = keys_->load(error);
        if (!key_)
            key_ = keys_->create(error);
    }
    if (!key_) {
        log::error("FileCredentialStore: no key to seal credentials. reason={}", error);
        return false;
    }
    Cleansed plain;
    {
        nlohmann::json json = nlohmann::json::object();
        for (const auto& [name, value] : values_)
            json[name] = value;
        // Names and values must be valid UTF-8, or dump() throws. An empty map gives "{}", so
        // removing the last credential still writes a file.
        plain.text = json.dump();
    }
    auto sealed = seal(*key_, plain.text, error);
    if (!sealed || !writeFileAtomically(dataPath_, *sealed, error)) {
        log::error("FileCredentialStore: credentials not saved. reason={}", error);
        return false;
    }
    return true;
}

std::optional<std::string> FileCredentialStore::get(std::string_view name) {
    ensureLoaded();
    auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    // The caller gets a copy, which later changes to the store do not affect.
    return it->second;
}

// The old value is not compared, so storing the same value again still rewrites the file.
bool FileCredentialStore::set(std::string_view name, std::string_view value) {
    ensureLoaded();
    values_[std::string(name)] = std::string(value);
    return writeAll();
}

bool FileCredentialStore::remove(std::string_view name) {
    ensureLoaded();
    auto it = values_.find(name);
    if (it == values_.end())
        return true;
    // Wiped before the erase, because freeing a string leaves its bytes in memory.
    OPENSSL_cleanse(it->second.data(), it->second.size());
    values_.erase(it);
    return writeAll();
}

}  // namespace engine
