/*
 * Picks the line of advice for a controller that is attached but cannot be used, by language and
 * by cause. The texts are compiled in as UTF-8, and accessHintText turns the chosen one into a
 * JUCE string on each call.
 */
#include "resources/AccessHints.h"

#include <array>

namespace
{
// The two texts of one language, one for each AccessHint value. The table fills them by position,
// so the order of these fields must match the order of the strings in each row; swapping one
// without the other would show the wrong advice without a compile error.
struct Hints
{
    const char* denied;
    const char* inUse;
};

// UTF-8, in the language tables' order.
const std::array<Hints, 12> hints{{
    {"It is attached, but you have no access to it: install the udev rule 70-klv-r4.rules and "
     "plug it in again.",
     "It is attached, but another program is using it: close that program."},
    {"Il est branché, mais vous n'y avez pas accès : installez la règle udev 70-klv-r4.rules et "
     "rebranchez-le.",
     "Il est branché, mais un autre programme l'utilise : fermez ce programme."},
    {"Es ist angeschlossen, aber Sie haben keinen Zugriff: Installieren Sie die udev-Regel "
     "70-klv-r4.rules und schließen Sie es neu an.",
     "Es ist angeschlossen, wird aber von einem anderen Programm verwendet: Beenden Sie dieses "
     "Programm."},
    {"Está conectado, pero no tiene acceso: instale la regla udev 70-klv-r4.rules y vuelva a "
     "conectarlo.",
     "Está conectado, pero otro programa lo está usando: cierre ese programa."},
    {"È collegato, ma non hai accesso: installa la regola udev 70-klv-r4.rules e ricollegalo.",
     "È collegato, ma un altro programma lo sta usando: chiudi quel programma."},
    {"Het is aangesloten, maar u hebt er geen toegang toe: installeer de udev-regel 70-klv-r4.rules "
     "en sluit het opnieuw aan.",
     "Het is aangesloten, maar een ander programma gebruikt het: sluit dat programma."},
    {"Он подключён, но у вас нет доступа: установите правило udev 70-klv-r4.rules и подключите "
     "его заново.",
     "Он подключён, но его использует другая программа: закройте её."},
    {"Está ligado, mas não tem acesso: instale a regra udev 70-klv-r4.rules e volte a ligá-lo.",
     "Está ligado, mas outro programa está a usá-lo: feche esse programa."},
    {"控制器已连接，但您没有访问权限：请安装 udev 规则 70-klv-r4.rules，然后重新连接。",
     "控制器已连接，但正被其他程序使用：请关闭该程序。"},
    {"控制器已連接，但您沒有存取權限：請安裝 udev 規則 70-klv-r4.rules，然後重新連接。",
     "控制器已連接，但正被其他程式使用：請關閉該程式。"},
    {"컨트롤러가 연결되어 있지만 접근 권한이 없습니다. udev 규칙 70-klv-r4.rules를 설치한 후 다시 "
     "연결하십시오.",
     "컨트롤러가 연결되어 있지만 다른 프로그램이 사용 중입니다. 그 프로그램을 닫으십시오."},
    // Line breaks of their own: JUCE breaks Japanese lines only at spaces.
    {"接続されていますが、アクセス権がありません。\nudev ルール 70-klv-r4.rules を"
     "\nインストールして、接続し直してください。",
     "コントローラーは別のプログラムが使用中です。\nそのプログラムを終了してください。"},
}};
} // namespace

juce::String accessHintText (int language, AccessHint hint)
{
    // The cast turns a negative index into a huge one, so a single comparison covers both ends: -1
    // becomes 4294967295 and gives an empty string, as 12 does.
    if ((unsigned int) language >= hints.size())
        return {};

    // The row number is the language: 0 is English, 1 French, 11 Japanese.
    const auto& h = hints[(size_t) language];
    return juce::String::fromUTF8 (hint == AccessHint::denied ? h.denied : h.inUse);
}
