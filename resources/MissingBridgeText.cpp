#include "resources/MissingBridgeText.h"

#include <array>

namespace
{
// UTF-8, in the language tables' order, {file} for the file's name; each in
// its table's form of address and words for the controller and the program.
// Korean speaks Korean here, as its buttons and the other hints do.
const std::array<const char*, 12> texts{{
    "The file {file} is missing from the program's folder or is damaged, so the program cannot "
    "communicate with your KLV-R4. Please install the program again.",
    "Le fichier {file} est absent du dossier du programme ou est endommagé : le programme ne peut donc "
    "pas communiquer avec votre KLV-R4. Veuillez réinstaller le programme.",
    "Die Datei {file} fehlt im Programmordner oder ist beschädigt, daher kann das Programm nicht mit "
    "Ihrem KLV-R4 kommunizieren. Bitte installieren Sie das Programm erneut.",
    "Falta el archivo {file} en la carpeta del programa o está dañado, por lo que el programa no puede "
    "comunicarse con su KLV-R4. Vuelva a instalar el programa.",
    "Il file {file} manca nella cartella del programma o è danneggiato, quindi il programma non può "
    "comunicare con il KLV-R4. Reinstallare il programma.",
    "Het bestand {file} ontbreekt in de programmamap of is beschadigd, waardoor het programma niet met uw "
    "KLV-R4 kan communiceren. Installeer het programma opnieuw.",
    "Файл {file} отсутствует в папке программы или повреждён, поэтому программа не может связаться с "
    "устройством KLV-R4. Установите программу заново.",
    "O ficheiro {file} não se encontra na pasta do programa ou está danificado, pelo que o programa não "
    "consegue comunicar com o seu KLV-R4. Instale novamente o programa.",
    // Chinese and Japanese: line breaks where a phrase ends, as JUCE would
    // break a line without spaces anywhere.
    "程序文件夹中缺少{file}，\n或该文件已损坏，\n因此本程序无法与您的KLV-R4通信。\n请重新安装本程序。",
    "程式資料夾中缺少{file}，\n或該檔案已損壞，\n因此本程式無法與您的KLV-R4通訊。\n請重新安裝本程式。",
    "프로그램 폴더에 {file} 파일이 없거나 손상되어 프로그램이 KLV-R4와 통신할 수 없습니다. 프로그램을 다시 "
    "설치하십시오.",
    "プログラムのフォルダーに{file}がないか、\nファイルが破損しているため、\nKLV-R4と通信できません。\n"
    "プログラムをインストールし直してください。",
}};
} // namespace

juce::String missingBridgeText (int language, const juce::String& fileName)
{
    if ((unsigned int) language >= texts.size())
        return {};
    return juce::String::fromUTF8 (texts[(size_t) language]).replace ("{file}", fileName);
}
