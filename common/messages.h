#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace varnok::msg {

// Every text the program shows a clerk, kept in one catalogue
// (messages.cpp) so that they can be read and translated in one place.
// A message a clerk reads starts with a Czech sentence saying what
// happened and what to do; a text the program has always shown (an
// English library text, "SQL chyba: %1") follows on a line of its own.
enum class Id : int {
    // The window and its dialogs.
    DialogCaption,
    ErrorCaption,
    UnsavedChanges,
    SaveCreditQuestion,
    CreditSaved,
    GenerateQuestion,
    GeneratePlaceholder,
    NoRowForYear,
    CreatedMeanwhile,
    NotInAddressBook,
    ListedTwice,
    DeletedMeanwhile,
    DuplicateRows,
    NothingOpen,
    NothingToSave,
    NothingToPrint,
    NothingForHistory,
    NoGrantDate,
    NoOrderData,
    ConflictQuestion,
    ConflictField,
    ConflictChoices,
    WaitingForServer,
    PrintModuleMissing,
    // Fields of the open row; %1 is the field as the window names it.
    FieldNotInteger,
    FieldNotIntegerOriginal,
    FieldNotFloat,
    FieldNotFloatOriginal,
    FieldTooManyDecimals,
    FieldIntegerRange,
    FieldDigitsRange,
    FieldOutOfIntRange,
    FieldNotDate,
    FieldNotDateTime,
    FieldNotTime,
    FieldTextTooLong,
    FieldRefusedCharacter,
    ResultOutOfRange,
    // Conversions and the dataset.
    NotInteger,
    NotWholeNumber,
    NotIntegerOriginal,
    NotFloat,
    NotDateOfRow,
    FieldNotFound,
    FieldNotFoundOriginal,
    NotEditing,
    NotEditingOriginal,
    ClosedDataset,
    ClosedDatasetOriginal,
    NoData,
    RowNotFoundAsRead,
    RowWithoutKey,
    RowFromSeveralTables,
    RowWithoutTable,
    RowNotReread,
    DivisionByZero,
    RowDeletedMeanwhile,
    WriteConflict,
    // Saving and generating.
    KeepsSaving,
    NoRequestedAmount,
    SaveCancelled,
    OrderDataRowDeleted,
    GenerationFailed,
    GenerationFailedKept,
    GenerationFailedUnverified,
    GenerationFailedUndone,
    GenerationNotTransactional,
    GenerationNoTemporaryTables,
    GenerationWaitCancelled,
    GenerationBusy,
    // The server and the connection.
    SqlError,
    ConnectFailed,
    ConnectFailedOriginal,
    ServerUnreachable,
    LoginRefused,
    NoSuchDatabase,
    ConnectionBroken,
    QueryInterrupted,
    LostReconnected,
    LostNotReconnected,
    TransactionEndedByServer,
    NoServerOfListAnswers,
    ClusterNodeNotReady,
    NoUniqueKeyOnCluster,
    NoClientLibrary,
    NoClientLibraryOriginal,
    NotInCodePage,
    WaitCancelled,
    LockWaitTimeout,
    Deadlock,
    AnsiQuotes,
    CancelUnsure,
    ConnectionBusy,
    MissingRight,
    ClippedData,
    // Files.
    CannotOpenFile,
    CannotOpenFileOriginal,
    CannotCreateFile,
    CannotCreateFileOriginal,
    CaptionLineMissing,
    CaptionLineMissingOriginal,
    // Start-up.
    HotKeyRefused,
    SystemError,
    HotKeyUnsupported,
    HotKeyNoKey,
    HotKeyTaken,
    HotKeyFailed,
    InvalidHotKey,
    SettingsUnreadable,
    SettingsUnreadableAdvice,
    FileUnreadable,
    FileUnwritable,
    SettingsPort,
    SettingsHostList,
    HostListEntry,
    YearTabsRefused,
    // The company chooser.
    ProgramWontStart,
    // The report designer and the preview.
    DesignerCaption,
    UnsavedTemplate,
    NothingToExport,
    UnusableTemplate,
    TemplateMissing,
    TemplateEmpty,
    TemplateUnreadable,
    // The history of changes.
    NoHistory,
    NoHistoryAdvice,
};

struct Entry {
    Id id;
    const char *text; // UTF-8; %1, %2, … stand for the values filled in
};

// The whole catalogue, in its order.
const std::vector<Entry> &catalogue();

// One message's text with its placeholders.
QString text(Id id);

// The message with %1, %2, … replaced by the values in one pass, so that a
// value holding "%1" stays as typed.
QString format(Id id, const QStringList &values = {});

// A value as a message quotes it: a long text (a paste) is cut after its
// first characters or its first line, and "…" marks the cut.
QString shortened(const QString &value);

// A Czech sentence and, on a line of its own, the text it explains.
QString explained(const QString &czech, const QString &original);

// A server's or client library's error as the clerk reads it: for the
// errors clerks meet most a Czech sentence on what happened and what to do
// comes first, then "SQL chyba: %1" with the server's text. `settingsFile`
// is the configuration file the connection was read from ("" if none).
QString serverError(int code, const QString &serverText, const QString &settingsFile = QString());

} // namespace varnok::msg
