// The CLAP 1.1 headers from dpf-source: versions, and the entry and factory
// records laid out as the 1.2 ABI has them.
#include <gtest/gtest.h>

#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <cstddef>
#include <cstring>

static_assert(CLAP_VERSION_MAJOR == 1 && CLAP_VERSION_MINOR == 1);
static_assert(sizeof(clap_version_t) == 12);
// The 12-byte version is padded to 16, then three 8-byte pointers follow, which puts get_factory
// at 32 and the end at 40. These sizes hold for 64-bit targets only.
static_assert(sizeof(clap_plugin_entry_t) == 40 && offsetof(clap_plugin_entry_t, get_factory) == 32);
// Again 16 bytes for the padded version, then nine pointers: 16 + 72 = 88.
static_assert(sizeof(clap_plugin_descriptor_t) == 88);
static_assert(sizeof(clap_plugin_factory_t) == 24);

namespace {

// CLAP 1.1 declares the list as const char** (1.2: const char* const*).
const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
const clap_plugin_descriptor_t kDescriptor = {CLAP_VERSION_INIT, "com.orrinvale.smoke", "Smoke",
                                              "Orrinvale", "", "", "", "1.0.0", "", kFeatures};
// Lambdas without captures convert to the plain C function pointers these records hold. Creating a
// plugin returns null here, as the tests only read the descriptor.
const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [](const clap_plugin_factory_t*, uint32_t i) { return i == 0 ? &kDescriptor : nullptr; },
    [](const clap_plugin_factory_t*, const clap_host_t*, const char*) -> const clap_plugin_t* {
        return nullptr;
    }};
const clap_plugin_entry_t kEntry = {
    CLAP_VERSION_INIT, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void* {
        // The id is compared by content, since a caller may pass its own copy of the string.
        return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
    }};

} // namespace

TEST(ClapHeaders, VersionsAreCompatibleFromOneOn)
{
    EXPECT_TRUE(clap_version_is_compatible(CLAP_VERSION));
    // A newer minor version is accepted, while major version 0 is refused.
    EXPECT_TRUE(clap_version_is_compatible(clap_version_t{1, 2, 10}));
    EXPECT_FALSE(clap_version_is_compatible(clap_version_t{0, 19, 0}));
    EXPECT_STREQ(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory");
}

TEST(ClapHeaders, AnEntryHandsOutItsFactory)
{
    ASSERT_TRUE(kEntry.init("/tmp/smoke.clap"));
    EXPECT_EQ(kEntry.get_factory("clap.unknown"), nullptr);
    // The entry returns an untyped pointer, so the id asked for is all that tells which type to
    // cast to.
    auto* factory = static_cast<const clap_plugin_factory_t*>(kEntry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_STREQ(factory->get_plugin_descriptor(factory, 0)->id, "com.orrinvale.smoke");
    kEntry.deinit();
}
