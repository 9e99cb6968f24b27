#pragma once

// Record layouts of the attendance log and of the user table, and the table that
// carries them (a u32 byte count followed by fixed-size records).

#include "devices/ZkCodec.h"

#include <QList>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace kova::zk {

// The code page of a device's text fields: UTF-8 unless told otherwise. A legacy code
// page (windows-1256 for Arabic names on older firmware) is named; Qt converts the
// names it has no converter of its own for through ICU.
class TextEncoding
{
public:
    TextEncoding() = default;
    // Implicit, so that the converters Qt has built in can be passed as they are.
    TextEncoding(QStringConverter::Encoding encoding) : m_encoding(encoding) {}
    // nullopt when no converter knows the name.
    static std::optional<TextEncoding> fromName(const QString& name);

    QString name() const;
    // Invalid bytes become U+FFFD.
    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;

private:
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QByteArray m_name; // set for a code page converted through ICU
};

// Attendance record sizes, from the newest firmware to the oldest.
inline constexpr int kAttendanceSizes[] = {40, 16, 8};
// User record sizes.
inline constexpr int kUserSizes[] = {72, 28};

struct AttendanceRecord
{
    // 40-byte records: a serial number; 8-byte records: the device's internal uid.
    quint16 serial = 0;
    QString userId;
    quint8 verifyMode = 0;
    quint8 state = 0;
    quint32 workCode = 0;
    quint32 rawTime = 0;
    PackedDateTime time;

    // Empty when the record can be used; otherwise why it cannot.
    QString problem() const;
};

struct UserRecord
{
    quint16 uid = 0;
    // Bit 0 set: disabled; bits 1-3: role (0 user, 2 enroller, 6 or 12 manager, 14 administrator).
    quint8 privilege = 0;
    QString password;
    QString name;
    quint32 card = 0;
    quint8 group = 0;
    QString userId;

    bool enabled() const { return (privilege & 1) == 0; }
    int role() const { return privilege & 0x0E; }
};

// Decodes one record of `size` bytes (40, 16 or 8). For 8-byte records the user id
// is the uid as a number until the caller maps it through the user list.
std::optional<AttendanceRecord> decodeAttendance(QByteArrayView record, const TextEncoding& encoding = {});
QByteArray encodeAttendance(const AttendanceRecord& record, int size, const TextEncoding& encoding = {});

// Decodes one record of 72 or 28 bytes.
std::optional<UserRecord> decodeUser(QByteArrayView record, const TextEncoding& encoding = {});
// nullopt (and `error`) when a field does not fit the layout: a user id too long, or
// not a number on 28-byte devices. The name is cut on a character boundary.
std::optional<QByteArray> encodeUser(const UserRecord& user, int size, QString* error = nullptr,
                                     const TextEncoding& encoding = {});

// Text of a fixed NUL-padded field: cut at the first NUL, invalid bytes replaced.
QString decodeText(QByteArrayView field, const TextEncoding& encoding);
// Encoded text of at most `maxBytes` bytes, cut after a whole character.
QByteArray encodeText(const QString& text, qsizetype maxBytes, const TextEncoding& encoding);

// The record bytes of a table: the byte count must fit in what was received.
std::optional<QByteArrayView> tableRecords(QByteArrayView table, QString* error = nullptr);
QByteArray makeTable(QByteArrayView records);

// Record size of a table of `bytes` record bytes: the size that matches the device's
// record count, or else the first that divides the bytes and gives sane records.
// 0 when none fits.
int attendanceRecordSize(QByteArrayView records, std::optional<quint32> count);
int userRecordSize(QByteArrayView records, std::optional<quint32> count);

} // namespace kova::zk
