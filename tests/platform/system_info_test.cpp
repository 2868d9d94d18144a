// The system description and the memory figure of the About dialog.
#include "tirview/platform/system_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tirview::platform {
namespace {

// One row of the table: `info` is filled by position as platform id, major, minor, build, service
// pack, name, so reordering the fields of OsVersionInfo would silently change what the rows mean.
struct VersionCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* label;
  OsVersionInfo info;
  const char* expected;
};

class OsVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(OsVersionTextTest, Describes) {
  EXPECT_EQ(OsVersionText(GetParam().info), GetParam().expected);
}

// Platform 2 prints the whole build, while platform 1 keeps only its low 16 bits: 70000 - 65536 =
// 4464, and 0x04000395 leaves 0x0395 = 917. Other platforms print neither build nor service pack.
// The service pack is copied untrimmed, hence the two spaces before "A". Numbers print as signed
// 32-bit values, so 0xFFFFFFFF reads -1.
INSTANTIATE_TEST_SUITE_P(
    Table, OsVersionTextTest,
    ::testing::Values(
        VersionCase{"NtWithoutServicePack", {2, 5, 1, 2600, "", ""}, "Windows NT 5.1 (Build 2600)"},
        VersionCase{"NtWithServicePack",
                    {2, 5, 1, 2600, "Service Pack 3", ""},
                    "Windows NT 5.1 (Build 2600: Service Pack 3)"},
        VersionCase{"NtBuildKeptWhole", {2, 10, 0, 70000, "", ""}, "Windows NT 10.0 (Build 70000)"},
        VersionCase{
            "Win95BuildModulo65536", {1, 4, 10, 70000, "", ""}, "Windows 95 4.10 (Build 4464)"},
        VersionCase{"Win95HighWordDropped",
                    {1, 4, 0, 0x04000395u, " A ", ""},
                    "Windows 95 4.0 (Build 917:  A )"},
        VersionCase{"OtherPlatformNoBuild", {0, 4, 10, 1998, "Service Pack 1", ""}, "Windows 4.10"},
        VersionCase{"OtherPlatformThree", {3, 1, 0, 7, "", ""}, "Windows 1.0"},
        VersionCase{"NameReplacesFamily",
                    {2, 6, 1, 0, "Debian GNU/Linux 12 (bookworm)", "Linux"},
                    "Linux 6.1 (Build 0: Debian GNU/Linux 12 (bookworm))"},
        VersionCase{"NumbersPrintedSigned",
                    {2, 0xFFFFFFFFu, 0, 0x80000000u, "", ""},
                    "Windows NT -1.0 (Build -2147483648)"}),
    [](const auto& param) { return std::string(param.param.label); });

struct KernelCase {
  const char* release;
  std::uint32_t major, minor, build;
};

class KernelVersionInfoTest : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelVersionInfoTest, TakesLeadingNumbers) {
  const KernelCase& c = GetParam();
  const OsVersionInfo info = KernelVersionInfo("Linux", c.release, "Pretty");
  EXPECT_EQ(info.MajorVersion, c.major);
  EXPECT_EQ(info.MinorVersion, c.minor);
  EXPECT_EQ(info.BuildNumber, c.build);
  EXPECT_EQ(info.PlatformId, kPlatformWindowsNT);
  EXPECT_EQ(info.Name, "Linux");
  EXPECT_EQ(info.ServicePack, "Pretty");
}

// Reading stops at the first part that doesn't start with a digit, and the rest stay 0: "6.x.3"
// gives 6, 0, 0, not 6, 0, 3. A suffix ends the reading too, so the 1 of "6.8-rc1" is no build. A
// number too large for 32 bits becomes 0 without stopping the rest: "99999999999.2.3" gives 0, 2,
// 3. A fourth number is ignored.
INSTANTIATE_TEST_SUITE_P(
    Releases, KernelVersionInfoTest,
    ::testing::Values(KernelCase{"6.1.0-27-amd64", 6, 1, 0},
                      KernelCase{"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
                      KernelCase{"6.18.44-fc-v2836", 6, 18, 44}, KernelCase{"4.19", 4, 19, 0},
                      KernelCase{"6", 6, 0, 0}, KernelCase{"6.8-rc1", 6, 8, 0},
                      KernelCase{"6.x.3", 6, 0, 0}, KernelCase{"99999999999.2.3", 0, 2, 3},
                      KernelCase{"", 0, 0, 0}, KernelCase{"-rc.1", 0, 0, 0}));

// A kernel's third number is its patch level, no build: no "(Build 0)" that says nothing.
TEST(KernelVersionInfo, DescribesTheReleaseAndTheDistribution) {
  // The NameReplacesFamily row above has the same numbers, name and service pack but prints
  // "(Build 0: ...)", so the text also depends on something else that KernelVersionInfo sets.
  EXPECT_EQ(
      OsVersionText(KernelVersionInfo("Linux", "6.1.0-27-amd64", "Debian GNU/Linux 12 (bookworm)")),
      "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))");
  EXPECT_EQ(OsVersionText(KernelVersionInfo("Linux", "6.8.12-arch1", "")), "Linux 6.8.12");
}

TEST(CurrentOsVersionInfo, ReadOnceAndDescribable) {
  const OsVersionInfo& first = CurrentOsVersionInfo();
  // Compares addresses, not contents: both calls must return the same object.
  EXPECT_EQ(&first, &CurrentOsVersionInfo());
  EXPECT_FALSE(OsVersionText(first).empty());
#ifdef __linux__
  EXPECT_EQ(first.Name, "Linux");
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(OsVersionText(first).rfind("Linux ", 0), 0u);
#endif
}

struct MemoryCase {
  const char* label;
  std::uint64_t bytes;
  const char* separator;
  const char* expected;
};

class MemorySizeTextTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemorySizeTextTest, Formats) {
  EXPECT_EQ(MemorySizeText(GetParam().bytes, GetParam().separator), GetParam().expected);
}

// The 64-bit type carries the products in the table: 24 GiB computed in 32 bits would wrap to 0.
constexpr std::uint64_t kKiB = 1024;
// Two bytes in UTF-8, so a separator has to be a string, not a single char.
constexpr const char* kNoBreakSpace = "\u00A0";

// Bytes are divided by 1024 rounding down, then grouped in threes from the right: 2047 bytes give
// 1 KB. A result of 0 prints no digit at all, leaving " KB" with its leading space. The largest
// input gives 2^54 - 1.
INSTANTIATE_TEST_SUITE_P(
    Table, MemorySizeTextTest,
    ::testing::Values(MemoryCase{"HalfGibibyteNoBreakSpace", 512 * kKiB* kKiB, kNoBreakSpace,
                                 "524\u00A0288 KB"},
                      MemoryCase{"HalfGibibyteComma", 512 * kKiB* kKiB, ",", "524,288 KB"},
                      MemoryCase{"ThreeDigitsNoSeparator", 999 * kKiB, ",", "999 KB"},
                      MemoryCase{"FourDigits", 1000 * kKiB, ",", "1,000 KB"},
                      MemoryCase{"Zero", 0, ",", " KB"},
                      MemoryCase{"BelowOneKilobyte", 1023, ",", " KB"},
                      MemoryCase{"RoundedDown", 2 * kKiB - 1, ",", "1 KB"},
                      MemoryCase{"EmptySeparator", 512 * kKiB* kKiB, "", "524288 KB"},
                      MemoryCase{"SeveralGroups", 1234567890 * kKiB, ".", "1.234.567.890 KB"},
                      MemoryCase{"LongSeparator", 1234567 * kKiB, "--", "1--234--567 KB"},
                      MemoryCase{"AboveFourGibibytes", 24 * kKiB* kKiB* kKiB, kNoBreakSpace,
                                 "25\u00A0165\u00A0824 KB"},
                      MemoryCase{"Largest", UINT64_MAX, ",", "18,014,398,509,481,983 KB"}),
    [](const auto& param) { return std::string(param.param.label); });

// The amount differs between machines, so only a lower bound can be checked; a reading of 0 fails
// it.
TEST(TotalPhysicalMemory, ReadsTheMachine) {
  // Any machine able to run the tests has more than a mebibyte.
  EXPECT_GT(TotalPhysicalMemory(), std::uint64_t{1} << 20);
}

}  // namespace
}  // namespace tirview::platform
