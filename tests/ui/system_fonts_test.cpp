// Where the system faces come from: the Windows font folder named by WINDIR, and the
// DejaVu files under the Segoe names filling all three slots from that folder (the
// Windows test program, run under Wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"
#include "ui/system_fonts.h"

namespace {

TEST(SystemFonts, TheWindowsFontFolderFollowsWindir) {
    EnvGuard keep("WINDIR");
    ASSERT_TRUE(env_set("WINDIR", "D:\\Win").ok());
    EXPECT_EQ(windows_font_folder(), "D:\\Win\\Fonts");
    ASSERT_TRUE(env_unset("WINDIR").ok());
    EXPECT_EQ(windows_font_folder(), "C:\\Windows\\Fonts");
}

// Without the Segoe files (no Windows font folder here), the DejaVu folder fills the
// slots: regular from DejaVuSans, semibold and bold both from DejaVuSans-Bold.
TEST(SystemFonts, DejaVuFillsTheSlotsWithoutSegoe) {
    ZARN_SKIP_ON_WINDOWS("a Windows font folder may hold the Segoe files");
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    if (!std::filesystem::exists(dejavu / "DejaVuSans.ttf") || !std::filesystem::exists(dejavu / "DejaVuSans-Bold.ttf"))
        GTEST_SKIP() << "no DejaVu faces in " << dejavu.string();
    const SystemFonts fonts = font_load_system_faces();
    ASSERT_TRUE(fonts.faces[0] && fonts.faces[1] && fonts.faces[2]);
    EXPECT_EQ(fonts.faces[0]->font_data.size(), std::filesystem::file_size(dejavu / "DejaVuSans.ttf"));
    EXPECT_EQ(fonts.faces[1]->font_data.size(), std::filesystem::file_size(dejavu / "DejaVuSans-Bold.ttf"));
    EXPECT_EQ(fonts.faces[2]->font_data.size(), std::filesystem::file_size(dejavu / "DejaVuSans-Bold.ttf"));
    EXPECT_FALSE(fonts.faces[3]);
    // No candidate that reads and parses: the slot stays empty.
    EXPECT_FALSE(ttf_load_face({"/no/such/font.ttf", "segoeui.ttf"}, "/no/such/folder"));
}

TEST(SystemFonts, SegoeNamesInTheWindowsFolderFillEverySlot) {
    if (!running_on_windows()) GTEST_SKIP() << "the Windows font folder is a Windows path (run by scripts/test-windows.sh)";
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    if (!std::filesystem::exists(dejavu / "DejaVuSans.ttf") || !std::filesystem::exists(dejavu / "DejaVuSans-Bold.ttf"))
        GTEST_SKIP() << "no DejaVu faces in " << dejavu.string();
    const std::filesystem::path windir =
        std::filesystem::temp_directory_path() / ("zarn-windir-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(windir / "Fonts");
    // Semibold gets the regular file, so that a face read from the DejaVu folder (bold
    // there) cannot pass for one read from the Windows folder.
    const std::pair<const char*, const char*> copies[] = {
        {"segoeui.ttf", "DejaVuSans.ttf"}, {"seguisb.ttf", "DejaVuSans.ttf"}, {"segoeuib.ttf", "DejaVuSans-Bold.ttf"}};
    for (const auto& [name, source] : copies) std::filesystem::copy_file(dejavu / source, windir / "Fonts" / name);

    EnvGuard keep("WINDIR");
    ASSERT_TRUE(env_set("WINDIR", path_to_utf8(windir)).ok());
    const SystemFonts fonts = font_load_system_faces();
    const auto size = [&](const char* name) { return std::filesystem::file_size(dejavu / name); };
    ASSERT_TRUE(fonts.faces[0] && fonts.faces[1] && fonts.faces[2]);
    EXPECT_EQ(fonts.faces[0]->font_data.size(), size("DejaVuSans.ttf"));
    EXPECT_EQ(fonts.faces[1]->font_data.size(), size("DejaVuSans.ttf"));
    EXPECT_EQ(fonts.faces[2]->font_data.size(), size("DejaVuSans-Bold.ttf"));
    EXPECT_FALSE(fonts.faces[3]);
    std::error_code ec;
    std::filesystem::remove_all(windir, ec);
}

}  // namespace
