// What skinc tells a skin author: the closest known name for a picture without art, a node the
// shell binds or a text no language translates, each at its source line; the shell's own check
// of a compiled skin; the folder it writes into made when missing; a palette's bad line.
#include <regex>

#include "tests/skinc/skinc_fixture.h"

namespace {

const fs::path DEFAULT_SKIN = fs::path(ORV_SOURCE_DIR) / "skins" / "default";

class AuthorMessages : public Skinc {
protected:
    // A copy of the default skin's source, with one text replaced, beside the default's art.
    fs::path source_with(const std::string& from, const std::string& to) {
        std::string text = read_file(DEFAULT_SKIN / "default.yaml");
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        fs::create_directories(dir / "mine");
        fs::copy(DEFAULT_SKIN / "art", dir / "mine" / "art", fs::copy_options::recursive);
        write_file(dir / "mine" / "default.yaml", text);
        return dir / "mine" / "default.yaml";
    }
    // The line of a text in a source, 1-based.
    static int line_of(const fs::path& source, const std::string& text) {
        const std::string all = read_file(source);
        return 1 + static_cast<int>(std::count(all.begin(), all.begin() + static_cast<long>(all.find(text)), '\n'));
    }
    // A program folder as the shell has it: skins/bin and a language file beside.
    fs::path program_folder() {
        const fs::path app = dir / "app";
        fs::create_directories(app / "skins" / "bin");
        std::string keys;
        for (const char* key : {"OK", "Help", "Minimize", "Exit", "Back", "Confirm"})
            keys += std::string(key) + "=" + key + "\r\n";
        write_file(app / "english.lng", keys);
        return app;
    }
};

TEST_F(AuthorMessages, APictureWithoutArtNamesTheClosestOne) {
    const fs::path source = source_with("mask: tile_sync_off_mask", "mask: tile_sync_of_mask");
    const ToolRun r = run("compile " + source.string() + " " + (dir / "out" / "mine.skin").string());
    EXPECT_EQ(r.status, 1);
    const std::string line = std::to_string(line_of(source, "tile_sync_of_mask"));
    EXPECT_NE(r.err.find("default.yaml:" + line + ": error: picture \"tile_sync_of_mask\" has no art"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("did you mean \"tile_sync_off_mask\"?"), std::string::npos) << r.err;
}

TEST_F(AuthorMessages, IntoTheShellsFolderTheCompileSaysWhatTheShellWillMiss) {
    struct Case {
        const char* from;
        const char* to;
        const char* said;
    };
    const Case cases[] = {
        {"  FormMain:", "  FormMian:", "\"FormMian\": did you mean \"FormMain\"? the shell refuses this skin: it lacks "
                                       "the node FormMain"},
        {"id: page\n", "id: pgae\n", "\"pgae\": did you mean \"page\"? the shell refuses this skin: it lacks the node "
                                     "FormMain/page"},
        {"text: Confirm}", "text: Confrim}", "text \"Confrim\" is no key of english.lng, which show it as it stands: "
                                             "did you mean \"Confirm\"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        fs::remove_all(dir);
        const fs::path source = source_with(c.from, c.to);
        const fs::path skin = program_folder() / "skins" / "bin" / "mine.skin";
        const ToolRun r = run("compile " + source.string() + " " + skin.string());
        EXPECT_EQ(r.status, 0) << "the skin is written: " << r.err;
        const std::string at = std::regex_replace(std::string(c.to), std::regex("^ +|[}\n]"), "");
        const std::string where = source.string() + ":" + std::to_string(line_of(source, at)) + ": warning: ";
        EXPECT_NE(r.err.find(where + c.said), std::string::npos) << r.err;
    }
}

TEST_F(AuthorMessages, CheckRunsTheShellsBinding) {
    const fs::path source = source_with("id: lockpanel\n", "id: lock_panel\n");
    ASSERT_EQ(run("compile " + source.string() + " " + (dir / "lacking.skin").string()).status, 0);
    const ToolRun lacking = run("check " + (dir / "lacking.skin").string());
    EXPECT_EQ(lacking.status, 1);
    EXPECT_NE(lacking.err.find("the shell refuses this skin: it lacks the node FormMain/lockpanel"), std::string::npos)
        << lacking.err;
    ASSERT_EQ(run("compile " + (DEFAULT_SKIN / "default.yaml").string() + " " + (dir / "default.skin").string()).status,
              0);
    const ToolRun binds = run("check " + (dir / "default.skin").string());
    EXPECT_EQ(binds.status, 0) << binds.err;
    EXPECT_NE(binds.out.find("every node the shell binds is there"), std::string::npos);
    EXPECT_EQ(run("check " + (dir / "none.skin").string()).status, 1);
}

TEST_F(AuthorMessages, AMissingOutputFolderIsMade) {
    write_file(dir / "s.yaml", "nodes:\n  A:\n    id: a\n");
    const ToolRun r = run("compile " + (dir / "s.yaml").string() + " " + (dir / "new" / "deeper" / "s.skin").string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "new" / "deeper" / "s.skin"));
    // A compile that fails leaves no folder behind.
    write_file(dir / "bad.yaml", "nodes:\n  A:\n    picture: {p: nowhere}\n");
    EXPECT_EQ(run("compile " + (dir / "bad.yaml").string() + " " + (dir / "other" / "s.skin").string()).status, 1);
    EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST_F(AuthorMessages, APaletteLineThatIsNoPairIsNamed) {
    write_file(dir / "s.yaml", "nodes:\n  A:\n    color: {c: [255, 255, 255]}\n");
    write_file(dir / "palette.txt", "# remarks\n#ffffff #000000\n\n#fff #000\n");
    const ToolRun r =
        run("compile " + (dir / "s.yaml").string() + " " + (dir / "s.skin").string() + " --palette " +
            (dir / "palette.txt").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("palette.txt:4: error: expected a color and what it becomes"), std::string::npos) << r.err;
    write_file(dir / "palette.txt", "# remarks\n#FFFFFF #102030 white becomes dark\n");
    ASSERT_EQ(run("compile " + (dir / "s.yaml").string() + " " + (dir / "s.skin").string() + " --palette " +
                  (dir / "palette.txt").string())
                  .status,
              0);
    EXPECT_NE(run("dump " + (dir / "s.skin").string()).out.find("c: [16, 32, 48]"), std::string::npos);
}

}  // namespace
