/*
 * Exercises a credential store that keeps sealed values in one file and its key in another, and
 * the in-memory store used as the default here. The file tests write through one store and read
 * through a newly opened one, so what they see has come from disk. They cover file modes, plain
 * text leaking into the data, and recovery after the data or the key is damaged. A captured log
 * shows that damage is reported without revealing the value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/storage/FileCredentialStore.h"
#include "engine/storage/MemoryCredentialStore.h"

namespace engine {
namespace {

class FileCredentialStoreTest : public ::testing::Test {
  public:
    // The process id and test name keep parallel runs apart, and remove_all clears leftovers from
    // an earlier run with the same id. The folder is not created here, so the store has to make
    // it.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quillory-creds-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Each call builds an independent store over the same two paths, so a value set through one
    // and read through another must have passed through the files.
    std::unique_ptr<FileCredentialStore> Open() {
        return std::make_unique<FileCredentialStore>(dataPath(), std::make_unique<FileKeySource>(keyPath()));
    }
    std::filesystem::path dataPath() const { return dir / "credentials.bin"; }
    std::filesystem::path keyPath() const { return dir / "keys" / "credentials.key"; }
    std::string ReadAll(const std::filesystem::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
    }
    void WriteAll(const std::filesystem::path& p, const std::string& bytes) const {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    static unsigned Mode(const std::filesystem::path& p) {
        // Zeroing the struct means a missing file gives mode 0, which fails the comparison instead
        // of reading indeterminate memory.
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    std::filesystem::path dir;
    log::LogCapture log;
};

TEST_F(FileCredentialStoreTest, StoresSealedValuesInPrivateFilesCreatedOnFirstUse) {
    auto store = Open();
    EXPECT_FALSE(store->get("auth_token"));
    EXPECT_FALSE(std::filesystem::exists(dataPath())) << "nothing is created by a read";
    ASSERT_TRUE(store->set("auth_token", "token-value-0123456789"));
    ASSERT_TRUE(store->set("other", "second-secret"));
    EXPECT_EQ(Mode(dataPath()), 0600u);
    EXPECT_EQ(Mode(keyPath()), 0600u);
    EXPECT_EQ(Mode(keyPath().parent_path()), 0700u);
    const std::string bytes = ReadAll(dataPath());
    // The raw bytes are searched for plain text, which would show up if the value were written
    // unsealed.
    EXPECT_EQ(bytes.find("token-value"), std::string::npos);
    EXPECT_EQ(bytes.find("auth_token"), std::string::npos) << "names are sealed too";
    EXPECT_EQ(ReadAll(keyPath()).size(), FileCredentialStore::KeySize);

    auto reopened = Open();
    EXPECT_EQ(reopened->get("auth_token"), "token-value-0123456789");
    EXPECT_EQ(reopened->get("other"), "second-secret");
    ASSERT_TRUE(reopened->remove("other"));
    // A further store is opened so that the removal is confirmed on disk and not just in the store
    // that made it.
    EXPECT_FALSE(Open()->get("other"));
    EXPECT_EQ(Open()->get("auth_token"), "token-value-0123456789");
    // A fresh nonce on every write: the same content never seals to the same bytes.
    const std::string before = ReadAll(dataPath());
    ASSERT_TRUE(reopened->set("auth_token", "token-value-0123456789"));
    EXPECT_NE(ReadAll(dataPath()), before);
}

TEST_F(FileCredentialStoreTest, DamageReadsAsNoValueAndIsReplacedOnTheNextSave) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and take the
        // fixture as an argument. They need its helpers to be public, since a derived test class
        // cannot reach protected members through a reference to the base.
        void (*damage)(const FileCredentialStoreTest&);
    } cases[] = {
        {"flipped byte",
         [](const FileCredentialStoreTest& t) {
             std::string b = t.ReadAll(t.dataPath());
             // XOR with a nonzero value is sure to change the byte, whatever it held before.
             b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x5a);
             t.WriteAll(t.dataPath(), b);
         }},
        {"truncated",
         [](const FileCredentialStoreTest& t) {
             t.WriteAll(t.dataPath(), t.ReadAll(t.dataPath()).substr(0, 10));
         }},
        {"garbage",
         [](const FileCredentialStoreTest& t) { t.WriteAll(t.dataPath(), "not a credential file at all"); }},
        {"key lost", [](const FileCredentialStoreTest& t) { std::filesystem::remove(t.keyPath()); }},
        {"key damaged", [](const FileCredentialStoreTest& t) { t.WriteAll(t.keyPath(), "short"); }},
        {"key replaced",
         [](const FileCredentialStoreTest& t) { t.WriteAll(t.keyPath(), std::string(32, 'k')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so a damaged key or file from the previous case
        // cannot affect this one.
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(Open()->set("auth_token", "token-value"));
        c.damage(*this);
        // Earlier messages are dropped so that the warning expected below can only come from
        // reading the damaged files.
        log.clear();
        auto store = Open();
        EXPECT_FALSE(store->get("auth_token"));
        EXPECT_TRUE(log.contains(log::Level::Warning, "FileCredentialStore: credentials unreadable"));
        EXPECT_FALSE(log.contains("token-value"));
        // Saving has to work after a lost or unusable key as well as after bad data, and the new
        // value must be readable by another store.
        ASSERT_TRUE(store->set("auth_token", "new-token"));
        EXPECT_EQ(Open()->get("auth_token"), "new-token");
    }
}

TEST(MemoryCredentialStoreTest, IsTheHeadlessDefault) {
    auto store = CredentialStore::createDefault();
    EXPECT_FALSE(store->get("a"));
    EXPECT_TRUE(store->set("a", "1"));
    EXPECT_EQ(store->get("a"), "1");
    EXPECT_TRUE(store->remove("a"));
    // Removing a name that is already gone still counts as success.
    EXPECT_TRUE(store->remove("a"));
    EXPECT_FALSE(store->get("a"));
}

}  // namespace
}  // namespace engine
