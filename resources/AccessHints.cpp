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

// UTF-8, in the language tables' order. Each line follows the screen's
// heading, "Your KLV-R4 is not connected.", and says why: the KLV-R4 is
// plugged in, but this program cannot open it. Each keeps its table's form
// of address and its words; Korean, whose table is English but for its
// buttons, speaks Korean here as the buttons do.
const std::array<Hints, 12> hints{{
    {"The KLV-R4 is plugged in, but this program has no permission to open it: install the udev "
     "rule 70-klv-r4.rules, then unplug the KLV-R4 and plug it in again.",
     "The KLV-R4 is plugged in, but this program cannot open it while another program is using it: "
     "close the other program."},
    {"Le KLV-R4 est branché, mais ce programme n'est pas autorisé à y accéder : installez la règle "
     "udev 70-klv-r4.rules, puis débranchez le KLV-R4 et rebranchez-le.",
     "Le KLV-R4 est branché, mais ce programme ne peut pas y accéder tant qu'un autre programme "
     "l'utilise : fermez cet autre programme."},
    {"Der KLV-R4 ist zwar eingesteckt, aber dieses Programm darf nicht darauf zugreifen: Installieren Sie "
     "die udev-Regel 70-klv-r4.rules, ziehen Sie dann den KLV-R4 ab und stecken Sie ihn wieder ein.",
     "Der KLV-R4 ist zwar eingesteckt, aber dieses Programm kann nicht darauf zugreifen, solange ein "
     "anderes Programm ihn verwendet: Schließen Sie das andere Programm."},
    {"El KLV-R4 está enchufado, pero este programa no tiene permiso para acceder a él: instale la regla "
     "udev 70-klv-r4.rules y, a continuación, desenchufe el KLV-R4 y vuelva a enchufarlo.",
     "El KLV-R4 está enchufado, pero este programa no puede acceder a él mientras otro programa lo esté "
     "usando: cierre ese otro programa."},
    {"Il KLV-R4 è inserito nella porta USB, ma questo programma non è autorizzato ad accedervi: "
     "installare la regola udev 70-klv-r4.rules, quindi staccare il KLV-R4 e reinserirlo.",
     "Il KLV-R4 è inserito nella porta USB, ma questo programma non può accedervi finché un altro "
     "programma lo sta usando: chiudere l'altro programma."},
    {"De KLV-R4 zit wel in de USB-poort, maar dit programma heeft er geen toegang toe: installeer de "
     "udev-regel 70-klv-r4.rules, koppel de KLV-R4 daarna los en sluit hem opnieuw aan.",
     "De KLV-R4 zit wel in de USB-poort, maar dit programma krijgt er geen toegang toe zolang een ander "
     "programma hem gebruikt: sluit dat andere programma."},
    {"Устройство KLV-R4 вставлено в USB-порт, но у этой программы нет прав на доступ к нему: "
     "установите правило udev 70-klv-r4.rules, затем отсоедините устройство и вставьте его снова.",
     "Устройство KLV-R4 вставлено в USB-порт, но эта программа не может получить к нему доступ, пока оно "
     "занято другой программой: закройте ту программу."},
    {"O KLV-R4 está inserido na porta USB, mas este programa não tem acesso a ele: "
     "instale a regra udev 70-klv-r4.rules e, depois, retire o KLV-R4 da porta USB e volte a "
     "inseri-lo.",
     "O KLV-R4 está inserido na porta USB, mas este programa não lhe pode aceder enquanto outro "
     "programa o estiver a usar: feche esse outro programa."},
    // Chinese and Japanese: line breaks of their own. JUCE breaks a line at
    // its last space, or inside a word where it has none.
    {"KLV-R4已插入USB接口，\n但本程序无权访问它：\n"
     "请安装udev规则70-klv-r4.rules，\n然后拔下KLV-R4并重新插入。",
     "KLV-R4已插入USB接口，\n但其他程序正在使用它，本程序无法访问：\n请关闭正在使用它的程序。"},
    {"KLV-R4已插入USB連接埠，\n但本程式沒有存取它的權限：\n"
     "請安裝udev規則70-klv-r4.rules，\n然後拔下KLV-R4再重新插入。",
     "KLV-R4已插入USB連接埠，\n但其他程式正在使用它，本程式無法存取：\n請關閉正在使用它的程式。"},
    {"KLV-R4가 USB 포트에 꽂혀 있지만 이 프로그램에는 접근 권한이 없습니다. udev 규칙 "
     "70-klv-r4.rules를 설치한 후 KLV-R4를 뽑았다가 다시 꽂으십시오.",
     "KLV-R4가 USB 포트에 꽂혀 있지만 다른 프로그램이 사용 중이어서 이 프로그램에서 접근할 수 "
     "없습니다. 그 프로그램을 닫으십시오."},
    {"KLV-R4はUSBポートに差し込まれていますが、\nこのプログラムにはアクセス権がありません。\n"
     "udevルール70-klv-r4.rulesをインストールし、\nKLV-R4を抜いて差し込み直してください。",
     "KLV-R4はUSBポートに差し込まれていますが、\n別のプログラムが使用中のため、\n"
     "このプログラムからアクセスできません。\nそのプログラムを終了してください。"},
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
