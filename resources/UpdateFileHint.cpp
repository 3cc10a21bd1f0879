/*
 * Builds the text that tells the user what is wrong with an update file, from a constant table of
 * templates with one row per language. updateFileHintText picks the row, gathers the file, folder
 * and section values, fills the template for the problem and adds the row's advice on opening a
 * file as a further line. A failed check takes two fills, first the reason and then the sentence
 * around it. updateFileHintOnOneLine works on such a finished text and takes its line breaks out
 * again. Nothing here changes shared state, so the calls need no order among themselves.
 */
#include "resources/UpdateFileHint.h"

#include <array>

namespace
{
// One language's texts as undecoded UTF-8 literals, which live as long as the program. The names
// in braces must match the keys set in updateFileHintText, since fill leaves an unknown one
// standing in the text.
struct Hints
{
    const char* missing;     // {file}, {folder}
    const char* notAFile;    // {file}, {folder}
    // Every row puts the full stop after {reason} here, so the reasons themselves end without one.
    const char* failedCheck; // {file}, {reason}
    // cannotRead, tooShort, tooLarge, truncated, wrongModel, checksum,
    // nothingToSend; {section}
    std::array<const char*, 7> reasons;
    // Appended without going through fill, so a placeholder in it would be shown literally.
    const char* openWith;
};

// UTF-8, in the language tables' order. Each line follows the screen's
// text, "There is an error in the update file.", in that table's words for
// the update file and its form of address, and with the name that the
// system's file manager gives "Open with". The folder stands on a line of
// its own, so that a long one takes no more than that line. Korean, whose
// table is English but for its buttons, speaks Korean here as the buttons
// do. Chinese and Japanese break their lines themselves: JUCE breaks a line
// without spaces anywhere, inside a word.
const std::array<Hints, 12> hints{{
    {"{file} was not found in the folder:\n{folder}",
     "{file} in this folder is not a regular file:\n{folder}",
     "{file} did not pass a check: {reason}.",
     {"it could not be read", "it is too short", "it holds more data than the KLV-R4 takes",
      "it ends inside section {section}", "section {section} is not for the KLV-R4",
      "the checksum of section {section} does not match", "it holds no firmware to send"},
     "An update file can also be opened with this program (Open with, or drop it on the program's icon)."},
    {"{file} est introuvable dans le dossier :\n{folder}",
     "Dans ce dossier, {file} n'est pas un fichier :\n{folder}",
     "La vérification de {file} a échoué : {reason}.",
     {"le fichier n'a pas pu être lu", "le fichier est trop court",
      "le fichier contient plus de données que le KLV-R4 n'en accepte",
      "le fichier s'arrête au milieu de la section {section}",
      "la section {section} n'est pas destinée au KLV-R4",
      "la somme de contrôle de la section {section} ne correspond pas",
      "le fichier ne contient aucun firmware à transférer"},
     "Ce programme ouvre aussi les fichiers de mise à jour (Ouvrir avec, ou glisser-déposer sur son icône)."},
    {"{file} wurde in diesem Ordner nicht gefunden:\n{folder}",
     "{file} ist in diesem Ordner keine normale Datei:\n{folder}",
     "{file} hat eine Prüfung nicht bestanden: {reason}.",
     {"Die Datei konnte nicht gelesen werden", "Die Datei ist zu kurz",
      "Die Datei enthält mehr Daten, als der KLV-R4 aufnimmt",
      "Die Datei endet mitten in Abschnitt {section}",
      "Abschnitt {section} ist nicht für den KLV-R4 bestimmt",
      "Die Prüfsumme von Abschnitt {section} stimmt nicht",
      "Die Datei enthält keine Firmware zum Übertragen"},
     "Dieses Programm öffnet Update-Dateien auch über „Öffnen mit“ oder per Ziehen auf sein Symbol."},
    {"No se ha encontrado {file} en la carpeta:\n{folder}",
     "En esta carpeta, {file} no es un archivo:\n{folder}",
     "{file} no ha superado una comprobación: {reason}.",
     {"no se ha podido leer", "es demasiado corto", "contiene más datos de los que admite el KLV-R4",
      "termina en medio de la sección {section}", "la sección {section} no es para el KLV-R4",
      "la suma de comprobación de la sección {section} no coincide", "no contiene firmware que transferir"},
     "Este programa también abre archivos de actualización (Abrir con, o arrastrarlos a su icono)."},
    {"{file} non è stato trovato nella cartella:\n{folder}",
     "In questa cartella {file} non è un file:\n{folder}",
     "{file} non ha superato un controllo: {reason}.",
     {"non è stato possibile leggerlo", "è troppo corto", "contiene più dati di quanti il KLV-R4 ne accetti",
      "termina a metà della sezione {section}", "la sezione {section} non è per il KLV-R4",
      "il checksum della sezione {section} non corrisponde", "non contiene firmware da trasferire"},
     "Questo programma apre anche i file di aggiornamento (Apri con, o trascinarli sulla sua icona)."},
    {"{file} is niet gevonden in de map:\n{folder}",
     "{file} is geen gewoon bestand in deze map:\n{folder}",
     "{file} heeft een controle niet doorstaan: {reason}.",
     {"het kon niet worden gelezen", "het is te kort", "het bevat meer gegevens dan de KLV-R4 aanneemt",
      "het houdt midden in sectie {section} op", "sectie {section} is niet voor de KLV-R4 bedoeld",
      "de controlesom van sectie {section} klopt niet", "het bevat geen firmware om over te zetten"},
     "Dit programma opent ook updatebestanden (Openen met, of sleep ze naar het programmapictogram)."},
    {"Файл {file} не найден в папке:\n{folder}",
     "В этой папке {file} — не обычный файл:\n{folder}",
     "Файл {file} не прошёл проверку: {reason}.",
     {"его не удалось прочитать", "он слишком короткий", "в нём больше данных, чем принимает KLV-R4",
      "он обрывается внутри раздела {section}", "раздел {section} предназначен не для KLV-R4",
      "контрольная сумма раздела {section} не совпадает", "в нём нет микропрограммы для передачи"},
     "Файл можно открыть и этой программой («Открыть с помощью» или перетаскиванием на её значок)."},
    {"{file} não foi encontrado na pasta:\n{folder}",
     "{file} não é um ficheiro normal nesta pasta:\n{folder}",
     "{file} não passou numa verificação: {reason}.",
     {"não foi possível lê-lo", "é demasiado curto", "contém mais dados do que o KLV-R4 aceita",
      "termina a meio da secção {section}", "a secção {section} não se destina ao KLV-R4",
      "a soma de verificação da secção {section} não corresponde", "não contém firmware para transferir"},
     "Este programa também abre ficheiros de atualização (Abrir com, ou arrastá-los para o seu ícone)."},
    {"在以下文件夹中找不到{file}：\n{folder}",
     "此文件夹中的{file}不是普通文件：\n{folder}",
     "{file}未通过检查：\n{reason}。",
     {"无法读取该文件", "文件过短", "文件中的数据超出了KLV-R4的容量", "文件在第{section}段中途结束",
      "第{section}段不适用于KLV-R4", "第{section}段的校验和不匹配", "文件中没有可传输的固件"},
     "也可以用本程序打开更新文件：\n使用“打开方式”，或将文件拖到程序图标上。"},
    {"在以下資料夾中找不到{file}：\n{folder}",
     "此資料夾中的{file}不是一般檔案：\n{folder}",
     "{file}未通過檢查：\n{reason}。",
     {"無法讀取該檔案", "檔案過短", "檔案中的資料超出了KLV-R4的容量", "檔案在第{section}段中途結束",
      "第{section}段不適用於KLV-R4", "第{section}段的檢查碼不符", "檔案中沒有可傳輸的韌體"},
     "也可以用本程式開啟更新檔案：\n使用「開啟檔案」，或將檔案拖曳到程式圖示上。"},
    {"다음 폴더에 {file} 파일이 없습니다.\n{folder}",
     "이 폴더의 {file} 항목은 일반 파일이 아닙니다.\n{folder}",
     "{file} 파일이 검사를 통과하지 못했습니다. {reason}.",
     {"파일을 읽을 수 없습니다", "파일이 너무 짧습니다",
      "파일의 데이터가 KLV-R4가 받을 수 있는 양보다 많습니다", "파일이 섹션 {section}의 중간에서 끝납니다",
      "섹션 {section}의 모델 태그가 KLV-R4와 다릅니다", "섹션 {section}의 체크섬이 일치하지 않습니다",
      "파일에 전송할 펌웨어가 없습니다"},
     "업데이트 파일은 이 프로그램으로도 열 수 있습니다('연결 프로그램' 또는 프로그램 아이콘에 끌어다 놓기)."},
    {"{file}がフォルダーにありません：\n{folder}",
     "{file}はファイルではありません。場所：\n{folder}",
     "{file}に問題があります：\n{reason}。",
     {"ファイルを読み取れませんでした", "ファイルが短すぎます", "データ量がKLV-R4の上限を超えています",
      "セクション{section}が途中で切れています", "セクション{section}はKLV-R4用ではありません",
      "セクション{section}のチェックサムが一致しません", "送信するファームウェアがありません"},
     "「プログラムから開く」やアイコンへのドロップで、\nこのプログラムでもアップデートファイルを開けます。"},
}};

// Fills {name} placeholders in one pass: a file or folder name that holds
// such a word is shown as it is.
juce::String fill (const juce::String& text, const juce::StringPairArray& values)
{
    juce::String result;
    // The index counts characters, not bytes, so a multi-byte letter is never split. It is
    // advanced in the body because a placeholder moves it by more than one.
    for (int i = 0; i < text.length();)
    {
        if (text[i] == '{')
        {
            const int end = text.indexOfChar (i, '}');
            // A missing closing brace gives -1 and fails the first test. An unknown name is no
            // error: only its opening brace is copied and the search goes on one character later,
            // so "{{file}" still has its inner placeholder filled.
            if (end > i && values.containsKey (text.substring (i + 1, end)))
            {
                // The value goes straight to the result and is never scanned again. A folder named
                // "{section}" therefore keeps its name instead of turning into a number.
                result << values[text.substring (i + 1, end)];
                i = end + 1;
                continue;
            }
        }
        result << juce::String::charToString (text[i]);
        ++i;
    }
    return result;
}

// The name at a path's end: the checks' lines name the file, the folder
// line says where it is.
juce::String nameOf (const juce::String& path)
{
    // Without a separator the search gives -1, so the substring starts at 0 and a bare file name
    // comes back whole. "/tmp/a.bin" gives "a.bin", and a path that ends in a separator gives the
    // empty text.
    return path.substring (path.lastIndexOfAnyOf ("/\\") + 1);
}

// Characters of the scripts that break their lines without spaces, and
// their full-width punctuation.
bool withoutSpaces (juce::juce_wchar c)
{
    // Hangul syllables lie above the lower bound but are left out, because Korean puts spaces
    // between words. Full-width marks such as "：" (0xff1a) and "。" (0x3002) count, while Latin and
    // Cyrillic letters lie below the range.
    return c >= 0x2e80 && !(c >= 0xac00 && c <= 0xd7af);
}
} // namespace

juce::String updateFileHintText (int language, UpdateFileProblem problem, const juce::String& file,
                                 const juce::String& folder, int section)
{
    // The cast turns a negative index into a very large number, so one comparison rejects both
    // ends of the range.
    if ((unsigned int) language >= hints.size())
        return {};

    const auto& h = hints[(size_t) language];
    const auto utf8 = [] (const char* s) { return juce::String::fromUTF8 (s); };

    juce::StringPairArray values;
    values.set ("file", nameOf (file));
    values.set ("folder", folder);
    // Set for every problem, though only the truncated, wrongModel and checksum reasons contain
    // {section}; fill ignores values that a text does not name.
    values.set ("section", juce::String (section));

    juce::String line;
    switch (problem)
    {
        case UpdateFileProblem::missing:
            line = fill (utf8 (h.missing), values);
            break;
        case UpdateFileProblem::notAFile:
            line = fill (utf8 (h.notAFile), values);
            break;
        case UpdateFileProblem::cannotRead:
        case UpdateFileProblem::tooShort:
        case UpdateFileProblem::tooLarge:
        case UpdateFileProblem::truncated:
        case UpdateFileProblem::wrongModel:
        case UpdateFileProblem::checksum:
        case UpdateFileProblem::nothingToSend:
        {
            // The reasons stand in the enum's order from cannotRead on, so a new or moved value
            // there needs the same change in every row. checksum is 7 and cannotRead 2, which
            // gives reasons[5].
            const auto reason = (size_t) problem - (size_t) UpdateFileProblem::cannotRead;
            // The reason must be filled before it becomes a value itself, as the fill of the
            // sentence would leave its {section} unresolved. With section 3, checksum first gives
            // "the checksum of section 3 does not match", then "a.bin did not pass a check: the
            // checksum of section 3 does not match."
            values.set ("reason", fill (utf8 (h.reasons[reason]), values));
            line = fill (utf8 (h.failedCheck), values);
            break;
        }
    }
    // The advice always starts a new line, and updateFileHintOnOneLine later treats this break
    // like those inside the templates.
    return line + "\n" + utf8 (h.openWith);
}

juce::String updateFileHintOnOneLine (int language, const juce::String& hint)
{
    // The characters beside each break decide, not the language: even a Chinese hint needs a space
    // before a folder path that starts with a Latin letter or a slash.
    juce::ignoreUnused (language);
    juce::String result;
    for (int i = 0; i < hint.length(); ++i)
    {
        // A break vanishes only between two characters of the scripts without spaces: "。" before
        // "也" joins directly, while "：" before "/home" gets a space. The tests for the first and
        // last position come first, so that no neighbour outside the text is read; a break there
        // becomes a space.
        if (hint[i] != '\n')
            result << juce::String::charToString (hint[i]);
        else if (i == 0 || i + 1 == hint.length() || !withoutSpaces (hint[i - 1]) ||
                 !withoutSpaces (hint[i + 1]))
            result << " ";
    }
    return result;
}
