#!/usr/bin/env python3
"""Writes the message tables resources/tables/strings_NN_xx.txt.

Each table is UTF-8 with a byte-order mark on its own line and CR LF line ends:
BOM, ":STR", empty line, entry 0 (""), empty line, entries 1 to 19 each in
double quotes, empty line, ":EOF", final line end. Run from anywhere:

    python3 tools/tables/make_tables.py          # write the eleven tables
    python3 tools/tables/make_tables.py --check  # only compare, exit 1 on a difference

The English table strings_00_en.txt is kept by hand; this script only checks
that its own copy of the English texts (used for Korean) matches it.
"""

import pathlib
import sys

TABLES = pathlib.Path(__file__).resolve().parents[2] / "resources" / "tables"

# Entries 1 to 19; entry 0 is always the empty text.
ENGLISH = [
    "KLV",
    "KLV-R4",
    "Updater Program",
    "OK",
    "Start",
    "Cancel",
    "Close",
    "Language Selections",
    "Please select a language.",
    "There is an error in the update file.",
    "Your %s is not connected.",
    "Updates the version of your %s firmware.",
    "Current Version: Ver. %d.%02d",
    "Update Version: Ver. %d.%02d",
    "Updating your %s firmware.",
    "Please wait for a few moments until the update process is complete.",
    "The update of your version of the %s firmware is now complete.",
    "An error has occurred.",
    "It was not possible to update the program.",
]

FRENCH = [
    "KLV",
    "KLV-R4",
    "Programme de mise à jour",
    "OK",
    "Démarrer",
    "Annuler",
    "Fermer",
    "Sélection de la langue",
    "Veuillez sélectionner une langue.",
    "Le fichier de mise à jour contient une erreur.",
    "Votre %s n'est pas connecté.",
    "Met à jour la version du firmware de votre %s.",
    "Version actuelle : Ver. %d.%02d",
    "Version de la mise à jour : Ver. %d.%02d",
    "Mise à jour du firmware de votre %s.",
    "Veuillez patienter quelques instants jusqu'à la fin de la mise à jour.",
    "La mise à jour du firmware de votre %s est terminée.",
    "Une erreur s'est produite.",
    "Impossible de mettre à jour le programme.",
]

GERMAN = [
    "KLV",
    "KLV-R4",
    "Update-Programm",
    "OK",
    "Start",
    "Abbrechen",
    "Schließen",
    "Sprachauswahl",
    "Bitte wählen Sie eine Sprache aus.",
    "Die Update-Datei enthält einen Fehler.",
    "Ihr %s ist nicht angeschlossen.",
    "Aktualisiert die Firmware-Version Ihres %s.",
    "Aktuelle Version: Ver. %d.%02d",
    "Update-Version: Ver. %d.%02d",
    "Die Firmware Ihres %s wird aktualisiert.",
    "Bitte warten Sie einen Moment, bis das Update abgeschlossen ist.",
    "Das Update der Firmware Ihres %s ist abgeschlossen.",
    "Ein Fehler ist aufgetreten.",
    "Das Programm konnte nicht aktualisiert werden.",
]

SPANISH = [
    "KLV",
    "KLV-R4",
    "Programa de actualización",
    "Aceptar",
    "Iniciar",
    "Cancelar",
    "Cerrar",
    "Selección de idioma",
    "Seleccione un idioma.",
    "Hay un error en el archivo de actualización.",
    "Su %s no está conectado.",
    "Actualiza la versión del firmware de su %s.",
    "Versión actual: Ver. %d.%02d",
    "Versión de la actualización: Ver. %d.%02d",
    "Actualizando el firmware de su %s.",
    "Espere unos momentos hasta que finalice el proceso de actualización.",
    "La actualización del firmware de su %s ha finalizado.",
    "Se ha producido un error.",
    "No se ha podido actualizar el programa.",
]

ITALIAN = [
    "KLV",
    "KLV-R4",
    "Programma di aggiornamento",
    "OK",
    "Start",
    "Annulla",
    "Chiudi",
    "Selezione della lingua",
    "Selezionare una lingua.",
    "Il file di aggiornamento contiene un errore.",
    "Il %s non è collegato.",
    "Aggiorna la versione del firmware del %s.",
    "Versione attualmente installata: %d.%02d",
    "Versione aggiornata: %d.%02d",
    "Aggiornamento del firmware del %s in corso.",
    "Attendere qualche istante fino al completamento dell'aggiornamento.",
    "L'aggiornamento del firmware del %s è stato completato.",
    "Si è verificato un errore.",
    "Non è stato possibile aggiornare il programma.",
]

DUTCH = [
    "KLV",
    "KLV-R4",
    "Updateprogramma",
    "Akkoord",
    "Starten",
    "Annuleren",
    "Sluiten",
    "Taalkeuze",
    "Selecteer een taal.",
    "Het updatebestand bevat een fout.",
    "Uw %s is niet aangesloten.",
    "Werkt de firmwareversie van uw %s bij.",
    "Huidige versie: Ver. %d.%02d",
    "Updateversie: Ver. %d.%02d",
    "De firmware van uw %swordt bijgewerkt.",
    "Een ogenblik geduld tot het bijwerken is voltooid.",
    "De firmware van uw %s is bijgewerkt.",
    "Er is een fout opgetreden.",
    "Het programma kon niet worden bijgewerkt.",
]

RUSSIAN = [
    "KLV",
    "KLV-R4",
    "Программа обновления",
    "ОК",
    "Начать",
    "Отмена",
    "Закрыть",
    "Выбор языка",
    "Выберите язык.",
    "Ошибка в файле обновления.",
    "Устройство %s не подключено.",
    "Обновление версии микропрограммы %s.",
    "Текущая версия: Ver. %d.%02d",
    "Версия обновления: Ver. %d.%02d",
    "Обновление микропрограммы %s.",
    "Подождите, пока не завершится процесс обновления. ",
    "Обновление микропрограммы %s завершено.",
    "Произошла ошибка.",
    "Не удалось обновить программу.",
]

PORTUGUESE = [
    "KLV",
    "KLV-R4",
    "Programa de atualização",
    "OK",
    "Iniciar",
    "Cancelar",
    "Fechar",
    "Seleção de idioma",
    "Selecione um idioma.",
    "Existe um erro no ficheiro de atualização.",
    "O seu %s não está conectado.",
    "Atualiza a versão do firmware do seu %s.",
    "Versão atual: Ver. %d.%02d",
    "Versão da atualização: Ver. %d.%02d",
    "Atualizando o firmware do seu% s.",
    "Aguarde alguns instantes até que o processo de atualização termine.",
    "A versão foi actualizada.",
    "Ocorreu um erro.",
    "Não foi possível atualizar o programa.",
]

CHINESE_SIMPLIFIED = [
    "KLV",
    "KLV-R4",
    "更新程序",
    "确定",
    "开始",
    "取消",
    "关闭",
    "语言选择",
    "请选择语言。",
    "更新文件中有错误。",
    "您的%s未连接。",
    "更新您的%s的固件版本。",
    "当前版本：Ver. %d.%02d",
    "更新版本：Ver. %d.%02d",
    "正在更新您的%s的固件。",
    "请稍候，直到更新过程完成。",
    "您的%s的固件已更新完成。",
    "发生错误。",
    "无法更新程序。",
]

CHINESE_TRADITIONAL = [
    "KLV",
    "KLV-R4",
    "更新程式",
    "確定",
    "開始",
    "取消",
    "關閉",
    "語言選擇",
    "請選擇語言。",
    "更新檔案有錯誤。",
    "您的%s未連接。",
    "更新您的%s的韌體版本。",
    "目前版本： %d.%02d版",
    "更新版本： %d.%02d版",
    "正在更新您的%s的韌體。",
    "請稍候，直到更新程序完成。",
    "您的%s的韌體已更新完成。",
    "發生錯誤。",
    "無法更新程式。",
]

# Korean translates only the three button labels "Start", "Cancel", "Close".
KOREAN = ENGLISH[:4] + ["시작", "취소", "닫기"] + ENGLISH[7:]

JAPANESE = [
    "KLV",
    "KLV-R4",
    "アップデートプログラム",
    "OK",
    "開始",
    "キャンセル",
    "閉じる",
    "言語の選択",
    "言語を選択してください。",
    "アップデートファイルにエラーがあります。",
    "%sが接続されていません。",
    "%sのファームウェアのバージョンをアップデートします。",
    "現在のバージョン\u3000：\u3000Ver%d.%02d",
    "更新バージョン\u3000：\u3000Ver%d.%02d",
    "%sのファームウェアをアップデートしています。",
    "アップデートが完了するまでしばらくお待ちください。",
    "%sのファームウェアのアップデートが完了しました。",
    "エラーが発生しました。",
    "プログラムをアップデートできませんでした。",
]

# (language index, file name, entries 1 to 19)
TABLES_BY_INDEX = [
    (1, "strings_01_fr.txt", FRENCH),
    (2, "strings_02_de.txt", GERMAN),
    (3, "strings_03_es.txt", SPANISH),
    (4, "strings_04_it.txt", ITALIAN),
    (5, "strings_05_nl.txt", DUTCH),
    (6, "strings_06_ru.txt", RUSSIAN),
    (7, "strings_07_pt.txt", PORTUGUESE),
    (8, "strings_08_zhs.txt", CHINESE_SIMPLIFIED),
    (9, "strings_09_zht.txt", CHINESE_TRADITIONAL),
    (10, "strings_10_ko.txt", KOREAN),
    (11, "strings_11_ja.txt", JAPANESE),
]


def quote(text):
    escaped = (text.replace("\\", "\\\\").replace('"', '\\"')
               .replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t"))
    return '"' + escaped + '"'


def table_bytes(entries):
    assert len(entries) == 19, "a message table has entries 1 to 19"
    lines = ["\ufeff", ":STR", "", '""', ""] + [quote(e) for e in entries] + ["", ":EOF", ""]
    return "\r\n".join(lines).encode("utf-8")


def main():
    check_only = "--check" in sys.argv[1:]
    differences = 0

    english_file = TABLES / "strings_00_en.txt"
    if english_file.read_bytes() != table_bytes(ENGLISH):
        print(f"{english_file.name}: differs from the English texts in this script")
        differences += 1

    for _, name, entries in TABLES_BY_INDEX:
        path = TABLES / name
        data = table_bytes(entries)
        if path.exists() and path.read_bytes() == data:
            continue
        differences += 1
        if check_only:
            print(f"{name}: out of date")
        else:
            path.write_bytes(data)
            print(f"{name}: written ({len(data)} bytes)")

    return 1 if check_only and differences else 0


if __name__ == "__main__":
    sys.exit(main())
