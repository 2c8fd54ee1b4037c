#pragma once
// Command identifiers of the ribbon, the application menu and the status
// bar. The numbers are kept from the original resource table so that the
// routing, the language files and the tests can name the same commands.

namespace km::cmd {

constexpr int FileNew = 57600;
constexpr int FileOpen = 57601;
constexpr int FileClose = 57602;
constexpr int FileSave = 57603;
constexpr int FileSaveAs = 57604;
constexpr int FileMruFirst = 57616;
constexpr int FileMruLast = 57631;
constexpr int WindowCascade = 57650;
constexpr int WindowTile = 57651;
constexpr int WindowSplit = 57653;
constexpr int AppAbout = 57664;
constexpr int AppExit = 57665;

constexpr int SetPassword = 32782;
constexpr int RemovePassword = 32784;
constexpr int ExportExcel = 32785;
constexpr int GoToUpperNode = 32786;
constexpr int SaveOnServerAs = 32787;
constexpr int OpenFromServer = 32788;
constexpr int ServerSettings = 32790;
constexpr int PrintAppWindow = 32798;
constexpr int Undo = 32799;
constexpr int Redo = 32800;
constexpr int Language = 32808;
constexpr int ExportOds = 32809;
constexpr int LanguageFirst = 32820;  // "English"
constexpr int LanguageLast = 32829;   // last one with a handler

constexpr int ContactUs = 1017;
constexpr int WorkTypeFilter = 1043;
constexpr int WorkStatusFilter = 1044;
constexpr int LastDayOnly = 1045;

constexpr int ValidationPane = 12345;

}  // namespace km::cmd
