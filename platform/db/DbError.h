#pragma once

#include <QString>
#include <exception>
#include <string>

namespace db {

// Error numbers follow the original engine's where one fits, so messages read
// as users of the main application know them.
namespace err {
// The program's own run-time errors, numbered as the original language numbered them.
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int TypeMismatch = 13;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPropertyArrayIndex = 381;
constexpr int CannotCreateObject = 429;
// The engine's.
constexpr int InvalidUseOfNull = 94;
constexpr int ReservedError = 3000;
constexpr int InvalidArgument = 3001;
constexpr int FieldNotUpdatable = 3164;
constexpr int UpdateWithoutAddNewOrEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateValue = 3022;
constexpr int FileNotFound = 3024;
constexpr int DiskFull = 3026;
constexpr int ReadOnly = 3027;
constexpr int NotValidPassword = 3031;
constexpr int DiskIo = 3043;
constexpr int NotValidPath = 3044;
constexpr int FileInUse = 3045;
constexpr int CannotOpenDatabase = 3049;
constexpr int CannotOpenFile = 3051;
constexpr int NoPermission = 3033;
constexpr int InvalidName = 3125;
constexpr int NoUniqueIndex = 3173;
constexpr int SyntaxErrorInQuery = 3075;
constexpr int SyntaxErrorInCriterion = 3077;
constexpr int NoSuchTable = 3078;
constexpr int TableExists = 3010;
constexpr int ObjectExists = 3012;
constexpr int FieldTooSmall = 3163;
constexpr int RecordDeleted = 3167;
constexpr int DuplicateFieldName = 3191;
constexpr int RelatedRecordRequired = 3201;
constexpr int DatabaseExists = 3204;
constexpr int LockedByOther = 3218;
constexpr int NotSupported = 3251;
constexpr int ItemNotFound = 3265;
constexpr int RequiredField = 3314;
constexpr int ZeroLengthString = 3315;
constexpr int ValidationRule = 3317;
constexpr int UnrecognisedFormat = 3343;
constexpr int NumericOverflow = 3349;
constexpr int ObjectClosed = 3420;
constexpr int TypeConversion = 3421;
} // namespace err

// Every engine failure: a number and a Japanese description for the user.
class Error : public std::exception {
public:
    Error(int number, QString description);

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

// The description the engine gives for one of its own error numbers; %1 in the
// text stands for the object the error concerns.
QString describe(int number, const QString& object = {});

[[noreturn]] void raise(int number, const QString& object = {});
// err::NotValidPath for a path longer than the system takes.
[[noreturn]] void raisePathTooLong(const QString& path);

} // namespace db
