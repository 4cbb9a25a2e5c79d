#pragma once
// Desktop credential storage: every value is sealed with AES-256-GCM (OpenSSL) in one data file,
// under a 256-bit key that a CredentialKeySource keeps elsewhere. Both files are readable by the
// user only (0600, in folders of 0700) and are created on first use.
//
// Data file: "QCS1", a 12-byte nonce, the ciphertext of a JSON object (name -> value), the 16-byte
// tag. A fresh nonce on every write; the magic is bound as associated data. A file that fails to
// open, decrypt or parse reads as empty (the reason is logged once per load) and is replaced on the
// next successful set().
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/CredentialStore.h"

namespace engine {

// Supplies the key that seals the credential data. A phone build answers from the system key store.
class CredentialKeySource {
  public:
    virtual ~CredentialKeySource() = default;
    // The existing key, or nothing (with the reason) when there is none or it cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> load(std::string& error) = 0;
    // Makes and keeps a new key, replacing any earlier one; nothing (with the reason) on failure.
    virtual std::optional<std::vector<std::uint8_t>> create(std::string& error) = 0;
};

// A key in a file of its own, 32 random bytes, mode 0600.
class FileKeySource final : public CredentialKeySource {
  public:
    explicit FileKeySource(std::filesystem::path path) : path_(std::move(path)) {}
    std::optional<std::vector<std::uint8_t>> load(std::string& error) override;
    std::optional<std::vector<std::uint8_t>> create(std::string& error) override;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class FileCredentialStore final : public CredentialStore {
  public:
    static constexpr std::size_t KeySize = 32;

    FileCredentialStore(std::filesystem::path dataPath, std::unique_ptr<CredentialKeySource> keys);
    // The desktop default: the data under the user's data folder, the key in a folder of its own
    // beside it.
    static std::unique_ptr<FileCredentialStore> createInUserDataDir();

    std::optional<std::string> get(std::string_view name) override;
    bool set(std::string_view name, std::string_view value) override;
    bool remove(std::string_view name) override;

    const std::filesystem::path& dataPath() const { return dataPath_; }

  private:
    // Reads the file into values_ once; a failure leaves values_ empty and logs the reason.
    void ensureLoaded();
    bool writeAll();

    std::filesystem::path dataPath_;
    std::unique_ptr<CredentialKeySource> keys_;
    std::optional<std::vector<std::uint8_t>> key_;
    std::map<std::string, std::string, std::less<>> values_;
    bool loaded_ = false;
};

}  // namespace engine
