// The boot sets three process-wide stores: the language, the Minecraft texts and the
// game tables. A test that boots holds one of these, which puts all three back when
// the test ends, so the tests after it see the process as it was.
#pragma once

#include <memory>

#include "foundation/lang.h"
#include "gamedata/gamedata_tables.h"
#include "ui/own_texts.h"

struct BootPutBack {
    const LanguageState* language = lang_installed_state();
    std::shared_ptr<const LangTable> texts = lang_put_minecraft_table(nullptr);  // the boot installs its own
    const GamedataTables* tables = gamedata_tables();

    BootPutBack() { (void)lang_put_minecraft_table(texts); }
    ~BootPutBack() {
        lang_restore_language(language);
        (void)lang_put_minecraft_table(texts);
        gamedata_restore(tables);
    }
    BootPutBack(const BootPutBack&) = delete;
    BootPutBack& operator=(const BootPutBack&) = delete;
};
