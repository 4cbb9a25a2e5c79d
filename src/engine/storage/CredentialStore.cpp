/*
 * Makes the default credential store, an in-memory one that the caller owns.
 */
#include "engine/storage/CredentialStore.h"

#include "engine/storage/MemoryCredentialStore.h"

namespace engine {

std::unique_ptr<CredentialStore> CredentialStore::createDefault() {
    return std::make_unique<MemoryCredentialStore>();
}

}  // namespace engine
