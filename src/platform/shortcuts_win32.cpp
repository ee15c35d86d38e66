/*
 * Makes, removes and pins the link files through short PowerShell scripts that use the shell's COM
 * objects. The scripts ask the shell for the folder, while shortcut_path builds it from
 * environment variables; removal tries both. Pinning works on the link in the program list, so
 * that one must have been created before.
 */
#include "platform/shortcuts.h"

#include "platform/env.h"
#include "platform/files.h"
#include "platform/powershell_win32.h"

namespace {

constexpr std::string_view kLinkName = "Zarn Client.lnk";

// These are names of .NET's SpecialFolder values, which GetFolderPath in the scripts accepts as
// text; "Programs" is the user's own part of the Start menu.
const char* known_folder(ShortcutPlace place) { return place == ShortcutPlace::Desktop ? "Desktop" : "Programs"; }

}  // namespace

// Builds the path from the environment alone and does not look whether the folder exists; a
// variable that is missing or empty gives nothing.
std::optional<std::filesystem::path> shortcut_path(ShortcutPlace place) {
    if (place == ShortcutPlace::Desktop) {
        const std::optional<std::string> profile = env_get("USERPROFILE");
        if (!profile || profile->empty()) return std::nullopt;
        return path_from_utf8(*profile) / "Desktop" / path_from_utf8(kLinkName);
    }
    const std::optional<std::string> app_data = env_get("APPDATA");
    if (!app_data || app_data->empty()) return std::nullopt;
    return path_from_utf8(*app_data) / "Microsoft" / "Windows" / "Start Menu" / "Programs" / path_from_utf8(kLinkName);
}

Result<void> shortcut_create(ShortcutPlace place, const ShortcutTarget& target) {
    // The script is constant text and reads what varies from the four variables. CreateShortcut
    // only makes an object in memory; the file appears at Save(), which needs the folder to exist,
    // so New-Item comes first.
    Result<void> ran = powershell_run(
        "$s = New-Object -ComObject WScript.Shell; "
        "$p = Join-Path ([Environment]::GetFolderPath($env:ZARN_SHORTCUT_PLACE)) 'Zarn Client.lnk'; "
        "New-Item -ItemType Directory -Force -Path (Split-Path $p) | Out-Null; "
        "$l = $s.CreateShortcut($p); $l.TargetPath = $env:ZARN_SHORTCUT_PROGRAM; "
        "$l.WorkingDirectory = $env:ZARN_SHORTCUT_FOLDER; $l.IconLocation = $env:ZARN_SHORTCUT_ICON; "
        "$l.Description = 'Zarn Client'; $l.Save()",
        {{"ZARN_SHORTCUT_PLACE", known_folder(place)},
         {"ZARN_SHORTCUT_PROGRAM", path_to_utf8(target.program)},
         {"ZARN_SHORTCUT_FOLDER", path_to_utf8(target.folder)},
         {"ZARN_SHORTCUT_ICON", path_to_utf8(target.icon)}});
    if (!ran) return ran;
    // A PowerShell that ends well without doing anything (a stand-in, as Wine has)
    // must not count as a made shortcut.
    const std::optional<std::filesystem::path> path = shortcut_path(place);
    // When the path is unknown there is nothing to look for, and the result of the script stands.
    if (path && !path_exists(*path)) return other_error("de snelkoppeling is niet gemaakt");
    return {};
}

void shortcut_remove(ShortcutPlace place) {
    if (const std::optional<std::filesystem::path> path = shortcut_path(place)) path_remove_quietly(*path);
    if (place == ShortcutPlace::ProgramList) {
        // Windows keeps a link of its own in this folder for a pinned program. It goes together
        // with the program-list shortcut, the one that pinning starts from.
        if (const std::optional<std::string> app_data = env_get("APPDATA"); app_data && !app_data->empty()) {
            path_remove_quietly(path_from_utf8(*app_data) / "Microsoft" / "Internet Explorer" / "Quick Launch" /
                                "User Pinned" / "TaskBar" / path_from_utf8(kLinkName));
        }
    }
    // The shell's own folders, where they differ from the ones the environment names.
    (void)powershell_run(
        "Remove-Item (Join-Path ([Environment]::GetFolderPath($env:ZARN_SHORTCUT_PLACE)) 'Zarn Client.lnk') "
        "-Force -ErrorAction SilentlyContinue",
        {{"ZARN_SHORTCUT_PLACE", known_folder(place)}});
}

Result<void> shortcut_pin_taskbar() {
    // Pins by running the menu command of the link, found by its visible name in Dutch or English.
    // The '&' that marks the access key is taken out first, so "tas&kbar" still matches "taskbar".
    // Names with "los" or "unpin" are the reverse command and are left out. When no command fits,
    // the script ends with code 1.
    return powershell_run(
        "$sh = New-Object -ComObject Shell.Application; "
        "$f = $sh.Namespace((Split-Path (Join-Path ([Environment]::GetFolderPath('Programs')) 'Zarn Client.lnk'))); "
        "$i = $f.ParseName('Zarn Client.lnk'); "
        "$v = $i.Verbs() | Where-Object { $_.Name.Replace('&','') -match 'taakbalk|taskbar' -and $_.Name -notmatch "
        "'los|unpin' }; "
        "if ($v) { $v | Select-Object -First 1 | ForEach-Object { $_.DoIt() }; exit 0 } else { exit 1 }");
}
