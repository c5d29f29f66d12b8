// The game's version resource, read back with the calls Explorer's file
// properties use: product name, description and version, texts and numbers.
// Built for Windows; ctest runs it under wine with the path of mothership.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set by main from the one remaining argument before any test runs; SetUp reads the version block
// from this path.
std::wstring g_exe;

std::wstring Wide(const std::string& s) {
  // The first call, with no buffer and length -1, returns the wide-character count including the
  // terminating null; for "1.2.3" that is 6.
  std::wstring w(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
  // Drops that null so the result compares equal to the strings Text returns.
  w.pop_back();
  return w;
}

class VersionResource : public testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    // Returns 0 when the file has no version resource or cannot be read, and the assert then stops
    // the test before data_ is used.
    const DWORD size = GetFileVersionInfoSizeW(g_exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "the exe has no version resource (error " << GetLastError() << ")";
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(g_exe.c_str(), 0, size, data_.data()));
  }
  // A text of the US English, Unicode table, or "(none)".
  std::wstring Text(const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length) || length == 0) return L"(none)";
    // length counts the terminating null, so length - 1 drops it; the length == 0 check above
    // keeps this from underflowing.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
  }
  // VerQueryValueW hands back pointers into this buffer, so they stay valid only while it is
  // neither freed nor resized.
  std::vector<unsigned char> data_;
};

TEST_F(VersionResource, NamesTheProductAndDescribesTheGame) {
  EXPECT_EQ(Text(L"ProductName"), Wide(MOTHERSHIP_PRODUCT_NAME));
  EXPECT_EQ(Text(L"FileDescription"), Wide(MOTHERSHIP_FILE_DESCRIPTION));
  EXPECT_EQ(Text(L"OriginalFilename"), L"mothership.exe");
  EXPECT_EQ(Text(L"LegalCopyright").rfind(L"Copyright ", 0), 0u) << "no copyright line";
}

TEST_F(VersionResource, TextsAndNumbersGiveTheBuildsVersion) {
  EXPECT_EQ(Text(L"FileVersion"), Wide(MOTHERSHIP_VERSION));
  EXPECT_EQ(Text(L"ProductVersion"), Wide(MOTHERSHIP_VERSION));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(MOTHERSHIP_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  // For "1.2.3": MS is 0x00010002 and LS 0x00030000, the fourth part always zero.
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed gtest's own flags from argv, leaving only the exe path.
  if (argc != 2) {
    std::fprintf(stderr, "usage: version_resource_test PATH/TO/mothership.exe\n");
    return 2;
  }
  g_exe = Wide(argv[1]);
  return RUN_ALL_TESTS();
}
