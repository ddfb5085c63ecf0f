/*
 * Checks the launcher's decisions that need neither a server nor a window: how an error becomes a
 * text for the player, how a string is quoted for a message, and what a folder's content says
 * about it. The folder tests work on real temporary directories, to which files are added step by
 * step so that each answer can be tied to the file that changed it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "common/files.h"
#include "common/tempdir.h"
#include "launcher/app/launcher.h"
#include "launcher/updater/texts.h"

namespace launchertest {
namespace {

using vask::Error;

TEST(Friendly, TurnsFailuresIntoTextsForThePlayer)
{
    const std::string permission = "Sem permissão para gravar na pasta do jogo. Instale o jogo em outra pasta (ex.: Documentos) ou feche o "
                                   "jogo e tente de novo.";
    // The cause is found through the wrapping text. EACCES and EPERM lead to the same advice, and
    // so does the bare Windows wording below, which carries no error number.
    EXPECT_EQ(vask::friendly(Error::wrap("falha ao baixar a: %v", Error::system("open", "/g/a.vasktmp", EACCES))), permission);
    EXPECT_EQ(vask::friendly(Error::system("rename", "/g/a", EPERM)), permission);
    EXPECT_EQ(vask::friendly(Error::make("Access is denied.")), permission);
    EXPECT_EQ(vask::friendly(Error::wrap("não foi possível falar com o servidor de atualização (%v)", Error::make("x"))),
              "Sem conexão com o servidor de atualização. Confira sua internet e clique em Tentar de novo.");
    // A file in use wins over a permission failure beneath it.
    EXPECT_EQ(vask::friendly(Error::fileInUse("Vask Doriruz")),
              "O arquivo \"Vask Doriruz\" está em uso. Feche o jogo e clique em Tentar de novo.");
    EXPECT_EQ(vask::friendly(Error::make("existe uma pasta no lugar do arquivo a")), "Erro: existe uma pasta no lugar do arquivo a");
}

TEST(Friendly, CutsLongMessagesAtAWholeCharacter)
{
    // The limit is 160 bytes of the message, not counting "Erro: " and the dots. At exactly 160
    // nothing is cut and no dots are added.
    EXPECT_EQ(vask::friendly(Error::make(std::string(200, 'e'))), "Erro: " + std::string(160, 'e') + "...");
    EXPECT_EQ(vask::friendly(Error::make(std::string(160, 'e'))), "Erro: " + std::string(160, 'e'));
    // "ã" is two bytes, the 160th and 161st: the cut backs off before it.
    std::string message(159, 'e');
    message += "ão";
    message.append(40, 'e');
    EXPECT_EQ(vask::friendly(Error::make(message)), "Erro: " + std::string(159, 'e') + "...");
}

TEST(Quoted, EscapesControlAndBrokenCharacters)
{
    EXPECT_EQ(vask::quoted("a/../b"), "\"a/../b\"");
    EXPECT_EQ(vask::quoted("tab\there \"q\" \\"), "\"tab\\there \\\"q\\\" \\\\\"");
    // The length 6 takes in the NUL: n, u, l, NUL, x and 0x7f. Both control bytes come out as
    // two-digit hex escapes.
    EXPECT_EQ(vask::quoted(std::string("nul\0x\x7f", 6)), "\"nul\\x00x\\x7f\"");
    // Valid multi-byte letters stay readable; only the stray byte, which is no valid UTF-8, is
    // escaped.
    EXPECT_EQ(vask::quoted("ação \xff"), "\"ação \\xff\"");
}

TEST(GameFolder, LooksLikeTheGameByItsExecutableOrItsEntryScript)
{
    TempDir dir("vask-flow");
    EXPECT_FALSE(vask::LooksLikeGame(dir.path().string(), "Vask Doriruz"));
    // The script is empty: its presence counts, not its content.
    writeFile(dir.file("init.lua"), "");
    EXPECT_TRUE(vask::LooksLikeGame(dir.path().string(), "Vask Doriruz"));
    TempDir other("vask-flow");
    writeFile(other.file("bin/game"), "");
    EXPECT_TRUE(vask::LooksLikeGame(other.path().string(), "bin/game"));
    // The same folder fails under another executable name, so the answer depends on the name
    // given.
    EXPECT_FALSE(vask::LooksLikeGame(other.path().string(), "Vask Doriruz"));
}

TEST(GameFolder, HoldsOnlyTheLauncherAndItsOwnFiles)
{
    TempDir dir("vask-flow");
    const std::string self = dir.file("Vask Launcher");
    // An empty folder qualifies, even though the launcher's own file is not in it yet.
    EXPECT_TRUE(vask::OnlyLauncherIn(dir.path().string(), self));
    for (const char* name : {"Vask Launcher", "Vask Launcher.old", "Vask Launcher.vasktmp", "launcher.cache", "launcher.log"})
        writeFile(dir.file(name), "");
    EXPECT_TRUE(vask::OnlyLauncherIn(dir.path().string(), self));
    // Differs from "launcher.cache" by letter case alone, and is therefore a foreign file.
    writeFile(dir.file("Launcher.Cache"), "");
    EXPECT_FALSE(vask::OnlyLauncherIn(dir.path().string(), self));
    // A folder that does not exist is not taken for an empty one.
    EXPECT_FALSE(vask::OnlyLauncherIn(dir.file("missing"), self));
}

} // namespace
} // namespace launchertest
