#include "resources/RefusedStartHint.h"

#include <array>

namespace
{
// UTF-8, in the language tables' order, in each table's own words for the
// controller, the update and plugging in.
const std::array<const char*, 12> hints{{
    "Your KLV-R4 may still be in an earlier update that did not finish: unplug it, plug it in again "
    "and run the update again.",
    "Une mise à jour précédente de votre KLV-R4 n'est peut-être pas terminée : débranchez-le, "
    "rebranchez-le et relancez la mise à jour.",
    "Möglicherweise ist ein früheres Update Ihres KLV-R4 nicht abgeschlossen: Trennen Sie das Gerät, "
    "schließen Sie es wieder an und starten Sie das Update erneut.",
    "Es posible que una actualización anterior de su KLV-R4 no haya finalizado: desconéctelo, vuelva a "
    "conectarlo e inicie de nuevo la actualización.",
    "Un aggiornamento precedente del KLV-R4 potrebbe non essere stato completato: scollegare il "
    "dispositivo, ricollegarlo e ripetere l'aggiornamento.",
    "Een eerdere update van uw KLV-R4 is mogelijk niet voltooid: koppel het apparaat los, sluit het weer "
    "aan en voer de update opnieuw uit.",
    "Возможно, предыдущее обновление KLV-R4 не было завершено: отключите устройство, снова подключите "
    "его и запустите обновление ещё раз.",
    "Uma atualização anterior do seu KLV-R4 pode não ter terminado: desconecte-o, volte a conectá-lo e "
    "repita a atualização.",
    // The Chinese and Japanese lines break where a phrase ends: JUCE would
    // break a line without spaces anywhere, inside a word or before a "。".
    "您的KLV-R4可能仍处于上一次未完成的更新中：\n请将其拔下并重新连接，然后再次进行更新。",
    "您的KLV-R4可能仍處於上一次未完成的更新中：\n請將其拔下並重新連接，然後再次進行更新。",
    "KLV-R4의 이전 업데이트가 완료되지 않았을 수 있습니다. 연결을 해제했다가 다시 연결한 후 업데이트를 "
    "다시 실행하십시오.",
    "前回のアップデートが未完了の可能性があります。\nKLV-R4を取り外して接続し直してから、"
    "\nもう一度アップデートしてください。",
}};
} // namespace

juce::String refusedStartHintText (int language)
{
    if ((unsigned int) language >= hints.size())
        return {};
    return juce::String::fromUTF8 (hints[(size_t) language]);
}
