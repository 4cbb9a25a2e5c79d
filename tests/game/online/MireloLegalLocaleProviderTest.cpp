// The locale the game asks its legal documents in.
#include <gtest/gtest.h>

#include "game/online/MireloLegalLocaleProvider.h"

namespace Quillory {
namespace {

TEST(MireloLegalLocaleProviderTest, TheGamesDocumentsAreInAmericanEnglish) {
    const MireloLegalLocaleProvider provider;
    const online::ILegalLocaleProvider& asked = provider;
    EXPECT_EQ(asked.GetLegalLocale(), "en-US");
}

}  // namespace
}  // namespace Quillory
