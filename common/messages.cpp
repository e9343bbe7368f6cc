/*
 * Holds the message catalogue, a constant array pairing each msg::Id with its Czech text, and the
 * helpers that read it. text finds an id's entry, format fills the entry's numbered placeholders
 * with values, shortened cuts a quoted value to one short line, and explained joins a Czech
 * message with an original text on the line below. serverError maps a server or client-library
 * error number to one of these messages, naming the settings file where the text asks for it.
 * Nothing here changes the array after it is built; catalogue only copies it.
 */
#include "common/messages.h"

#include <QDir>

#include <iterator>

namespace varnok::msg {

namespace {

// A constant array, so that texts used by other files' static constants are
// there before any code runs.
// clang-format off
constexpr Entry kCatalogue[] = {
    // The window and its dialogs.
    {Id::DialogCaption, "Varnok05 - kredity"},
    {Id::ErrorCaption, "Varnok05"},
    {Id::UnsavedChanges, "POZOR - zjištěny neuložené změny!"},
    {Id::SaveCreditQuestion, "Uložit částku kreditu do objednávek?"},
    {Id::CreditSaved, "Částka kreditu do objednávek uložena!"},
    {Id::GenerateQuestion, "Vygenerovat větu žádosti pro rok %1?"},
    {Id::GeneratePlaceholder, "Opravdu"},
    {Id::NoRowForYear, "Žádná věta žádosti o kredit pro rok %1!"},
    {Id::CreatedMeanwhile, "Žádost firmy %1 pro rok %2 mezitím vytvořil jiný uživatel. Otevře se "
                           "uložená žádost."},
    {Id::NotInAddressBook, "Firma s IČO „%1“ není v adresáři firem, větu žádosti pro rok %2 nelze "
                           "vygenerovat."},
    {Id::ListedTwice, "Firma s IČO „%1“ je v adresáři firem zapsána dvakrát, větu žádosti pro rok "
                      "%2 nelze vygenerovat. Správce musí jeden z obou záznamů v adresáři "
                      "odstranit."},
    {Id::DuplicateRows, "V databázi jsou pro firmu %1 a rok %2 %3 žádosti (id %4). Otevřena je "
                        "žádost s id %5, ostatní program nezobrazí. Správce je musí sloučit do "
                        "jedné."},
    {Id::NothingOpen, "Žádost není otevřena – zvolte rok"},
    {Id::DeletedMeanwhile, "Věta žádosti firmy %1 pro rok %2 byla mezitím smazána."},
    {Id::NothingToSave, "Není otevřena žádná věta žádosti o kredit, není co uložit."},
    {Id::NothingToPrint, "Není otevřena žádná věta žádosti o kredit, není co tisknout."},
    {Id::NothingForHistory, "Není otevřena žádná věta žádosti o kredit, není čí historii ukázat."},
    {Id::NoGrantDate, "Není vyplněno datum přiznání kreditu!"},
    {Id::NoOrderData, "Firma %1 nemá záznam v objednávkách (adresarbor), částka kreditu do "
                      "objednávek nebyla uložena."},
    {Id::ConflictQuestion, "Jiný uživatel mezitím uložil tato pole, která jste také změnili:\n"},
    {Id::ConflictField, "\n%1: jiný uživatel „%2“, toto okno „%3“"},
    {Id::ConflictChoices, "\n\n„přepsat“ uloží v těchto polích hodnoty z tohoto okna, „převzít“ "
                          "hodnoty jiného uživatele; ostatní vaše změny se v obou případech uloží "
                          "a vypočtené údaje se přepočítají.\n„zpět“ neuloží nic: vaše hodnoty "
                          "zůstanou v okně neuložené."},
    {Id::WaitingForServer, "Čekám na databázový server…"},
    {Id::PrintModuleMissing, "Tiskový modul %1 nelze načíst, tisk proto není možný. Správce musí "
                             "program přeinstalovat (balíček varnok05).\n%2"},

    // Fields of the open row.
    {Id::FieldNotInteger, "Do pole „%1“ patří celé číslo, „%2“ jím není. Opravte hodnotu (jen "
                          "číslice, nejvýš se znaménkem na začátku), nebo klávesou Esc vraťte "
                          "předchozí."},
    {Id::FieldNotIntegerOriginal, "'%1' is not a valid integer value for field '%2'"},
    {Id::FieldNotFloat, "Do pole „%1“ patří číslo, „%2“ jím není. Opravte hodnotu (desetinná "
                        "místa za čárkou), nebo klávesou Esc vraťte předchozí."},
    {Id::FieldNotFloatOriginal, "'%1' is not a valid floating point value for field '%2'"},
    {Id::FieldTooManyDecimals, "Pole „%1“ uchová desetinných míst nejvýše %3, „%2“ jich má víc. "
                               "Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
    {Id::FieldIntegerRange, "Číslo %2 se do pole „%1“ nevejde: pole pojme celá čísla od %3 do %4. "
                            "Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
    {Id::FieldDigitsRange, "Číslo %2 se do pole „%1“ nevejde: pole pojme nejvýše %3 číslic před "
                           "desetinnou čárkou. Opravte hodnotu, nebo klávesou Esc vraťte "
                           "předchozí."},
    {Id::FieldOutOfIntRange, "Hodnota pole „%1“ je mimo rozsah celého čísla. Opravte ji v poli a "
                             "akci zopakujte."},
    {Id::FieldNotDate, "Do pole „%1“ patří datum ve tvaru den.měsíc.rok (např. 15.3.2017), „%2“ "
                       "platné datum není. Opravte ho, pole vymažte, nebo klávesou Esc vraťte "
                       "předchozí."},
    {Id::FieldNotDateTime, "Do pole „%1“ patří datum a čas ve tvaru den.měsíc.rok hodina:minuta:"
                           "sekunda, „%2“ jím není. Opravte hodnotu, nebo klávesou Esc vraťte "
                           "předchozí."},
    {Id::FieldNotTime, "Do pole „%1“ patří čas ve tvaru hodina:minuta:sekunda, „%2“ jím není. "
                       "Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
    {Id::FieldTextTooLong, "Text pole „%1“ je příliš dlouhý: má %2 znaků, pole jich pojme nejvýše "
                           "%3. Text zkraťte, nebo klávesou Esc vraťte předchozí."},
    {Id::FieldRefusedCharacter, "Znak „%2“ (U+%3) nelze uložit do pole „%1“: kódová stránka "
                                "Windows-1250 jej neobsahuje. Nahraďte ho jiným znakem."},
    {Id::ResultOutOfRange, "Výsledek pro pole „%1“ je mimo rozsah celého čísla (-2147483648 až "
                           "2147483647); přepočet byl zastaven. Opravte údaje, z nichž se "
                           "počítá."},

    // Conversions and the dataset.
    {Id::NotInteger, "Rok „%1“ není celé číslo. Zadejte rok čtyřmi číslicemi (např. 2017)."},
    {Id::NotWholeNumber, "„%1“ není celé číslo, nelze s ním počítat. Opravte hodnotu."},
    {Id::NotIntegerOriginal, "'%1' is not a valid integer value"},
    {Id::NotFloat, "„%1“ není číslo, nelze s ním počítat. Opravte hodnotu.\n'%1' is not a valid "
                   "floating point value"},
    {Id::NotDateOfRow, "„%1“ není platné datum (den.měsíc.rok). Opravte hodnotu.\n'%1' is not a "
                       "valid date"},
    {Id::FieldNotFound, "V datech z databáze chybí pole „%1“: databáze neodpovídá této verzi "
                        "programu. Správce ji musí převést skriptem upgrade.sql a ověřit "
                        "programem varnok05-kontrola."},
    {Id::FieldNotFoundOriginal, "%1: Field '%2' not found"},
    {Id::NotEditing, "Údaj nelze zapsat, žádost není otevřena k úpravám. Otevřete rok znovu "
                     "záložkou roku a akci zopakujte."},
    {Id::NotEditingOriginal, "%1: Dataset not in edit or insert mode"},
    {Id::ClosedDataset, "Není otevřena žádná žádost. Otevřete rok záložkou roku a akci "
                        "zopakujte."},
    {Id::ClosedDatasetOriginal, "%1: Cannot perform this operation on a closed dataset"},
    {Id::NoData, "Server na dotaz nevrátil žádná data. Akci zopakujte.\nSQL chyba: příkaz "
                 "nevrátil žádná data"},
    {Id::RowNotFoundAsRead, "Řádek nelze uložit: server jej nenašel v podobě, v jaké byl načten. "
                            "Otevřete rok znovu a změny zopakujte."},
    {Id::RowWithoutKey, "Řádek nelze uložit: tabulka %1 nemá primární klíč. Správce musí databázi "
                        "převést skriptem upgrade.sql."},
    {Id::RowFromSeveralTables, "Řádek nelze uložit: data nepocházejí z jedné tabulky."},
    {Id::RowWithoutTable, "Řádek nelze uložit: není známa jeho tabulka."},
    {Id::RowNotReread, "Řádek nelze sloučit: nebyl znovu načten."},
    {Id::DivisionByZero, "Dělení nulou."},
    {Id::RowDeletedMeanwhile, "Věta žádosti byla mezitím v databázi smazána (jiným uživatelem nebo "
                              "programem). Nic nebylo uloženo; hodnoty zůstávají v okně."},
    {Id::WriteConflict, "Jiný uživatel mezitím uložil jiné hodnoty polí, která jste změnili."},

    // Saving and generating.
    {Id::KeepsSaving, "Jiný uživatel tuto žádost stále znovu ukládá; nic nebylo uloženo, hodnoty "
                      "zůstávají v okně. Uložení zopakujte."},
    {Id::NoRequestedAmount, "Není vyplněna požadovaná částka kreditu, do objednávek nebylo nic "
                            "uloženo."},
    {Id::SaveCancelled, "Nic nebylo uloženo: vaše hodnoty zůstávají v okně a žádost dál drží jen "
                        "jiný uživatel. Až se rozhodnete, uložte znovu; program se zeptá znovu."},
    {Id::OrderDataRowDeleted, "Věta žádosti byla mezitím v databázi smazána (jiným uživatelem nebo "
                              "programem); do objednávek nebylo nic uloženo."},
    {Id::GenerationFailed, "Větu žádosti pro rok %1 se nepodařilo vygenerovat.\n\n%2\n\n%3"},
    {Id::GenerationFailedKept, "Věta žádosti tohoto roku v databázi je a může být neúplná "
                               "(tabulky nejsou transakční, nebo ji mezitím vytvořil jiný "
                               "uživatel). Otevřete rok znovu a zkontrolujte ho; tabulky by měl "
                               "správce převést na InnoDB."},
    {Id::GenerationFailedUnverified, "Spojení se serverem se přerušilo a nedalo se ověřit, zda z "
                                     "věty nic nezůstalo. Otevřete rok znovu a zkontrolujte ho."},
    {Id::GenerationFailedUndone, "Větu žádosti pro rok %1 se nepodařilo vygenerovat, nic z ní "
                                 "nezůstalo uloženo.\n\n%2%3"},
    {Id::GenerationNotTransactional, "\n\nTabulka zadost_kredit není transakční (MyISAM), server "
                                     "proto změny nevrátil; vytvořená věta byla smazána. Správce "
                                     "serveru by měl tabulky převést na InnoDB."},
    {Id::GenerationNoTemporaryTables, "\n\nServer nepovoluje dočasné tabulky v transakci "
                                      "(enforce_gtid_consistency), věta se proto vytvářela bez "
                                      "transakce; vytvořená věta byla smazána."},
    {Id::GenerationWaitCancelled, "Čekání na databázový server bylo zrušeno; věta žádosti firmy %1 "
                                  "pro rok %2 nebyla vytvořena. Akci můžete zopakovat."},
    {Id::GenerationBusy, "Větu žádosti firmy %1 pro rok %2 právě vytváří jiný uživatel a ani po %3 "
                         "s ji nedokončil. Zkuste to prosím znovu."},

    // The server and the connection.
    {Id::SqlError, "SQL chyba: %1"},
    {Id::ConnectFailed, "Program se nemůže spojit s databázovým serverem. Zkuste to za chvíli "
                        "znovu; když to trvá, obraťte se na správce."},
    {Id::ConnectFailedOriginal, "Nezdařilo se připojení k SQL serveru"},
    {Id::ServerUnreachable, "Databázový server neodpovídá: buď neběží, nebo je v souboru %1 "
                            "chybná adresa (IP) či port (SQLport). Zkuste to za chvíli znovu; "
                            "když to trvá, obraťte se na správce."},
    {Id::LoginRefused, "Databázový server odmítl přihlášení programu: jméno (User) nebo heslo "
                       "(Password) v souboru %1 neplatí. Správce musí soubor nebo účet na "
                       "serveru opravit."},
    {Id::NoSuchDatabase, "Na databázovém serveru není databáze programu (Database v souboru %1). "
                         "Správce musí databázi založit nebo soubor opravit."},
    {Id::ConnectionBroken, "Spojení s databázovým serverem se přerušilo (restart serveru, výpadek "
                           "sítě nebo dlouhá nečinnost). Akci zopakujte; když to trvá, obraťte se "
                           "na správce."},
    {Id::QueryInterrupted, "Server příkaz přerušil (ukončil ho správce serveru nebo jiný "
                           "program). Nic nebylo ztraceno: hodnoty zůstávají v okně a akci můžete "
                           "zopakovat."},
    {Id::LostReconnected, "Spojení s databázovým serverem se přerušilo (restart serveru, výpadek "
                          "sítě nebo dlouhá nečinnost). Spojení se serverem bylo obnoveno, "
                          "otevřená transakce se ale ztratila a tento krok nebyl proveden.\n"
                          "Neuložené hodnoty zůstávají v okně; uložte je znovu.\nSQL chyba: %1"},
    {Id::LostNotReconnected, "Spojení s databázovým serverem se přerušilo a nepodařilo se je "
                             "obnovit. Neuložené hodnoty zůstávají v okně; uložte je, až bude "
                             "server opět dostupný.\nSQL chyba: %1\n\nPři obnovení spojení: %2"},
    {Id::TransactionEndedByServer,
     "Server ukončil otevřenou transakci dřív, než ji program mohl potvrdit (na clusteru ji "
     "zruší souběžný zápis na jiném uzlu); tento krok proto nebyl dokončen.\n"
     "Neuložené hodnoty zůstávají v okně; uložte je znovu."},
    {Id::NoServerOfListAnswers, "Žádný z databázových serverů ze seznamu IP= v souboru %1 "
                                "neodpovídá. Zkuste to za chvíli znovu; když to trvá, obraťte se "
                                "na správce.\nSQL chyba: žádný z databázových serverů neodpovídá:"
                                "\n%2"},
    {Id::ClusterNodeNotReady, "SQL chyba: uzel clusteru %1 není připraven (není součástí primární "
                              "komponenty clusteru) a žádný další server ze seznamu IP= nelze "
                              "použít.\n%2"},
    {Id::NoUniqueKeyOnCluster, "Databáze běží na clusteru (Galera) a tabulka zadost_kredit nemá "
                               "jedinečný klíč (ico, rok). Zámek generování platí jen na jednom "
                               "uzlu, takže bez tohoto klíče by dva referenti připojení k různým "
                               "uzlům mohli vytvořit žádost téhož roku dvakrát; věta proto nebyla "
                               "vytvořena.\n\nSprávce musí v databázi programu spustit upgrade.sql "
                               "(mariadb varnok_ram < /opt/varnok05/sql/upgrade.sql), který klíč "
                               "přidá; vypíše-li žádosti zadané dvakrát, je třeba je nejdřív "
                               "sloučit a skript spustit znovu."},
    {Id::NoClientLibrary, "Program nenašel klientskou knihovnu databáze MariaDB/MySQL, a proto se "
                          "k databázi nepřipojí. Správce musí nainstalovat balíček libmariadb3."},
    {Id::NoClientLibraryOriginal, "Neexistuje dll knihovna(y): %1"},
    {Id::WaitCancelled, "Čekání na databázový server bylo zrušeno a příkaz byl na serveru "
                        "ukončen.\nNic nebylo ztraceno: hodnoty zůstávají v okně a akci můžete "
                        "zopakovat.\n\n(SQL chyba: %1)"},
    {Id::LockWaitTimeout, "Záznam právě drží jiný uživatel nebo program a čekání na jeho uvolnění "
                          "vypršelo.\nNic nebylo ztraceno: hodnoty zůstávají v okně a uložení "
                          "můžete zopakovat.\n\n(SQL chyba: %1)"},
    {Id::Deadlock, "Záznam současně měnil jiný uživatel nebo program a server tuto operaci "
                   "přerušil.\nNic nebylo ztraceno: hodnoty zůstávají v okně a uložení můžete "
                   "zopakovat.\n\n(SQL chyba: %1)"},
    {Id::AnsiQuotes, "Server má v sql_mode nastaveno ANSI_QUOTES: texty v uvozovkách pak považuje "
                     "za jména sloupců a žádný příkaz programu by nefungoval.\nSprávce serveru "
                     "musí ANSI_QUOTES ze sql_mode odebrat (pro server nebo pro tohoto "
                     "uživatele)."},
    {Id::CancelUnsure, "Čekání na databázový server bylo zrušeno. Nedalo se ověřit, že žádost o "
                       "ukončení příkazu dojde na tentýž server a tentýž příkaz (%1), spojení "
                       "proto bylo ukončeno a server jeho neuloženou transakci vrátí.\nNeuložené "
                       "hodnoty zůstávají v okně; uložte je znovu."},
    {Id::ConnectionBusy, "Program ještě čeká na odpověď serveru na předchozí příkaz. Počkejte, až "
                         "skončí, a akci zopakujte.\nSQL chyba: spojení čeká na odpověď serveru "
                         "na předchozí příkaz"},
    {Id::MissingRight, "Databázový účet programu nemá potřebné právo: %1.\nSprávce databáze mu je "
                       "musí přidělit (příručka, část Pro správce: skript account.sql; ověří to "
                       "varnok05-kontrola).\n\n(SQL chyba: %2)"},
    {Id::ClippedData, "Hodnota pole „%1“ se do databáze nevejde: server by uložil jinou hodnotu, "
                      "než jakou program poslal (číslo mimo rozsah sloupce nebo zkrácený text). "
                      "Nic nebylo uloženo, hodnoty zůstávají v okně; opravte hodnotu, nebo "
                      "požádejte správce o širší sloupec.\n\n(SQL chyba: %2)"},
    {Id::NotInCodePage, "Text obsahuje znak „%1“, který databáze (kódová stránka Windows-1250) "
                        "neuloží. Nahraďte ho jiným znakem a akci zopakujte.\nSQL chyba: znak „%1“ "
                        "nelze převést do kódové stránky Windows-1250"},

    // Files.
    {Id::CannotOpenFile, "Soubor %1 nelze otevřít: chybí, nebo ho nesmíte číst. Správce ho musí "
                         "obnovit nebo povolit jeho čtení."},
    {Id::CannotOpenFileOriginal, "Cannot open file \"%1\". %2"},
    {Id::CannotCreateFile, "Soubor %1 nelze zapsat: je otevřený v jiném programu, nebo do jeho "
                           "adresáře nesmíte zapisovat. Zavřete ho v jiném programu (např. v "
                           "prohlížeči PDF) a akci zopakujte, nebo zvolte jiný adresář."},
    {Id::CannotCreateFileOriginal, "Cannot create file \"%1\". %2"},
    {Id::CaptionLineMissing, "Soubor s popisky texty.txt nemá řádek %1, který okno potřebuje; "
                             "další popisky proto zůstávají náhradní. Správce musí soubor "
                             "nahradit úplným souborem z instalace."},
    {Id::CaptionLineMissingOriginal, "List index out of bounds (%1)"},

    // Start-up.
    {Id::HotKeyRefused, "Klávesovou zkratku režimu návrhu Shift+Ctrl+F10 nelze zaregistrovat. "
                        "Zavřete jiné okno programu spuštěné s /edit, nebo program spusťte bez "
                        "/edit."},
    {Id::SystemError, "System Error.  Code: %1.\n%2"},
    {Id::HotKeyUnsupported, "Globální klávesové zkratky nejsou na této platformě (%1) k "
                            "dispozici."},
    {Id::HotKeyNoKey, "Klávesu nelze zaregistrovat."},
    {Id::HotKeyTaken, "Klávesovou zkratku již používá jiný program."},
    {Id::HotKeyFailed, "Klávesovou zkratku nelze zaregistrovat."},
    {Id::InvalidHotKey, "Neplatná klávesová zkratka: %1"},
    {Id::SettingsUnreadable, "Nastavení připojení k databázi nelze načíst. %1\nSprávce musí "
                             "uživateli povolit čtení tohoto souboru: %2"},
    {Id::SettingsUnreadableAdvice, "v instalaci z balíčku patří skupině varnok05 s právy 640 a "
                                   "uživatel je členem této skupiny."},
    {Id::FileUnreadable, "Soubor „%1“ nelze přečíst: %2."},
    {Id::FileUnwritable, "Soubor „%1“ nelze zapsat: %2."},
    {Id::SettingsHostList, "Nastavení připojení k databázi v souboru „%1“ je chybné. %2\nProgram "
                           "se k databázi nepřipojí, dokud správce soubor neopraví."},
    {Id::HostListEntry, "Seznam serverů IP=%1 je chybný: %2 („%3“). Servery se oddělují čárkou, "
                        "každý případně s portem za dvojtečkou (např. IP=db1:3306,db2:3306)."},
    {Id::YearTabsRefused, "Soubor %1, sekce [Roky]: %2 Záložky roků zůstávají 2016, 2017, 2018."},
    {Id::SettingsPort, "Nastavení připojení k databázi v souboru „%1“ je chybné: SQLport=%2 není "
                       "číslo portu.\nProgram se k databázi nepřipojí, dokud správce soubor "
                       "neopraví."},

    // The company chooser.
    {Id::DesignerCaption, "Návrhář sestavy"},
    {Id::UnsavedTemplate, "Šablona sestavy má neuložené změny. Uložit je?"},
    {Id::NothingToExport, "Sestava nemá připravené stránky, není co exportovat."},
    {Id::UnusableTemplate, "Šablona tiskové sestavy %1 %2. Žádost se nevytiskla a soubor "
                           "zadost.pdf zůstal beze změny. Požádejte správce, aby šablonu obnovil "
                           "(příkazem dpkg-reconfigure varnok05)."},
    {Id::TemplateMissing, "chybí"},
    {Id::TemplateEmpty, "je prázdná"},
    {Id::TemplateUnreadable, "nejde přečíst"},

    // The history of changes.
    {Id::NoHistory, "Tato databáze historii změn nevede.\n\n%1"},
    {Id::NoHistoryAdvice, "Historii změn založí správce databáze: spustí v databázi programu "
                          "/opt/varnok05/sql/upgrade.sql (vytvoří tabulku zadost_kredit_historie) "
                          "a znovu /opt/varnok05/sql/account.sql (účet programu smí do historie "
                          "zapisovat a číst ji, nic víc), např.\n  sudo mariadb varnok_ram < "
                          "/opt/varnok05/sql/upgrade.sql"},
    {Id::ProgramWontStart, "Program %1 nelze spustit. Správce musí program přeinstalovat "
                           "(balíček varnok05)."},
};
// clang-format on

constexpr qsizetype kShortLength = 60;

} // namespace

// Gives the whole catalogue as a vector, built on the first call only as a function-local static
// from the array's entries in their written order; later calls return the same vector, which lives
// until the program ends, so a caller may keep the reference.
const std::vector<Entry> &catalogue() {
    static const std::vector<Entry> all(std::begin(kCatalogue), std::end(kCatalogue));
    return all;
}

// Searches the array from its start for the first entry with the id, so the cost grows with the
// entry's position and a second entry with the same id would never be reached. The text is decoded
// from UTF-8 into a new QString on every call. An id with no entry gives an empty, null QString,
// which format then turns into an empty result.
QString text(Id id) {
    for (const Entry &e : kCatalogue)
        if (e.id == id)
            return QString::fromUtf8(e.text);
    return QString();
}

// Fills a catalogue text with values: %1 is values[0], %2 values[1], and so on. Example:
// GenerateQuestion with {"2017"} gives "Vygenerovat větu žádosti pro rok 2017?". Values are
// appended to the output after the template is scanned and are never scanned themselves, so a
// value holding "%1" appears exactly as given.
QString format(Id id, const QStringList &values) {
    const QString t = text(id);
    QString out;
    // Reserving the template's length fits a result whose values are no longer than their
    // placeholders; longer values just let the string grow.
    out.reserve(t.size());
    // Walks the template one character at a time, copying it to out except where a placeholder is
    // replaced.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only the single digit after % is read, so "%12" becomes the first value followed by "2".
        // The i + 1 < t.size() bound keeps a % at the very end from reading past the text; such a
        // % is copied as it is.
        if (c == u'%' && i + 1 < t.size() && t.at(i + 1).isDigit()) {
            const int n = t.at(i + 1).digitValue();
            // A digit outside 1 to values.size() is no placeholder: with values {"a"}, "%1 %2"
            // becomes "a %2", and "%0" always stays as typed.
            if (n >= 1 && n <= values.size()) {
                out += values.at(n - 1);
                // Steps over the digit just used, so it is not copied after the value.
                ++i;
                continue;
            }
        }
        // Everything that was not replaced, an unfilled placeholder and a % before a non-digit
        // included, is copied unchanged.
        out += c;
    }
    return out;
}

// Cuts a value for quoting inside a message to its first line and to at most 60 characters
// including the ellipsis; a single line of at most 60 characters comes back whole, with no
// ellipsis.
QString shortened(const QString &value) {
    // A newline at index 60 or earlier ends the kept part there: "ab\ncd" gives "ab…", "abc\n"
    // gives "abc…", and a value starting with a newline gives "…" alone.
    qsizetype cut = value.indexOf(u'\n');
    // With no usable newline, a value longer than 60 is cut to its first 59 characters, so that
    // with the ellipsis it is 60 long; -1 marks a value short enough to return as is. Example: a
    // 100-character line, or one whose first newline is at index 80, gives 59 characters and "…",
    // while a 60-character line is returned unchanged.
    if (cut < 0 || cut > kShortLength)
        cut = value.size() > kShortLength ? kShortLength - 1 : -1;
    if (cut < 0)
        return value;
    QString head = value.left(cut);
    // A CRLF line end leaves \r just before the newline; dropping it keeps the carriage return out
    // of the quoted value. A \r at the end of a 59-character cut is dropped as well.
    if (head.endsWith(u'\r'))
        head.chop(1);
    // The ellipsis is the single character U+2026; it marks every cut, whether made at a newline
    // or at the length limit.
    return head + u'…';
}

// Puts the Czech text first and the original on the next line, such as NotIntegerOriginal's
// English wording in toIntOrThrow or the "SQL chyba" line in serverError. Nothing is checked, so
// an empty original would leave a trailing newline; fieldMessage calls this only when the original
// is not empty for that reason.
QString explained(const QString &czech, const QString &original) {
    return czech + u'\n' + original;
}

// Turns an error number and the server's text into what the user sees. A known number gets a Czech
// explanation above the "SQL chyba: text" line; any other number gets only that line. The file
// named in the explanations is cleaned and shown with native separators: "dir/sub/../varnok05.ini"
// becomes "dir/varnok05.ini", with backslashes on Windows.
QString serverError(int code, const QString &serverText, const QString &settingsFile) {
    // Without a file of its own the program uses its built-in settings: the
    // file to write is then the one it looks for.
    const QString file = settingsFile.isEmpty()
                             ? QStringLiteral("varnok05.ini")
                             : QDir::toNativeSeparators(QDir::cleanPath(settingsFile));
    // Built before the switch because every branch, the default included, ends with this line, so
    // the server's own words always reach the user below any explanation.
    const QString sql = format(Id::SqlError, {serverText});
    // Only the numbers listed below get an explanation. The first three groups name the settings
    // file, since their texts point at its address, port, user, password or database entries. The
    // lost-connection and interrupted groups take no value at all.
    switch (code) {
    // The three host and socket failures share ServerUnreachable, whose text points at the address
    // and port in the file.
    case 2002: // CR_CONNECTION_ERROR (socket)
    case 2003: // CR_CONN_HOST_ERROR
    case 2005: // CR_UNKNOWN_HOST
        return explained(format(Id::ServerUnreachable, {file}), sql);
    // A refused login names the file whose user and password entries the message asks the
    // administrator to correct.
    case 1045: // ER_ACCESS_DENIED_ERROR
        return explained(format(Id::LoginRefused, {file}), sql);
    // A missing database names the file's Database entry as the alternative to creating the
    // database.
    case 1049: // ER_BAD_DB_ERROR
        return explained(format(Id::NoSuchDatabase, {file}), sql);
    // A dropped connection gives the same ConnectionBroken text for all three numbers; text is
    // used rather than format because that message has no placeholder.
    case 2006: // CR_SERVER_GONE_ERROR
    case 2013: // CR_SERVER_LOST
    case 2055: // CR_SERVER_LOST_EXTENDED
        return explained(text(Id::ConnectionBroken), sql);
    // QueryInterrupted likewise has no placeholder; its text tells the user the values stay in the
    // window and the action can be repeated.
    case 1317: // ER_QUERY_INTERRUPTED
        return explained(text(Id::QueryInterrupted), sql);
    // Any other number, 0 included, falls through to the bare SQL line without an explanation.
    default:
        break;
    }
    return sql;
}

} // namespace varnok::msg
