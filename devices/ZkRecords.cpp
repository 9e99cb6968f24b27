#include "devices/ZkRecords.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova::zk {

namespace {

// Layout of the 40-byte attendance record.
constexpr int kAtt40UserId = 2;
constexpr int kAtt40UserIdSize = 24;
constexpr int kAtt40Verify = 26;
constexpr int kAtt40Time = 27;
constexpr int kAtt40State = 31;
constexpr int kAtt40WorkCode = 32;

// Layout of the 72-byte user record.
constexpr int kUser72Privilege = 2;
constexpr int kUser72Password = 3;
constexpr int kUser72PasswordSize = 8;
constexpr int kUser72Name = 11;
constexpr int kUser72NameSize = 24;
constexpr int kUser72Card = 35;
constexpr int kUser72Group = 39;
constexpr int kUser72UserId = 48;
constexpr int kUser72UserIdSize = 24;

// Layout of the 28-byte user record.
constexpr int kUser28Password = 3;
constexpr int kUser28PasswordSize = 5;
constexpr int kUser28Name = 8;
constexpr int kUser28NameSize = 8;
constexpr int kUser28Card = 16;
constexpr int kUser28Group = 21;
constexpr int kUser28UserId = 24;

void putText(QByteArray& record, int offset, const QByteArray& text)
{
    std::copy(text.cbegin(), text.cend(), record.begin() + offset);
}

// Bytes of a text field: NUL, printable ASCII or part of a multi-byte character.
bool textLike(QByteArrayView field)
{
    return std::all_of(field.begin(), field.end(), [](char c) {
        const auto b = uchar(c);
        return b == 0 || (b >= 0x20 && b != 0x7F);
    });
}

qsizetype encodedSize(const QString& text, const TextEncoding& encoding)
{
    return encoding.encode(text).size();
}

bool plausibleTime(quint32 raw)
{
    return decodeTime(raw).year <= 2099;
}

bool saneAttendance(QByteArrayView records, int size)
{
    const qsizetype count = records.size() / size;
    qsizetype plausible = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView r = records.sliced(i * size, size);
        qsizetype timeOffset = 3;
        if (size == 40) {
            if (!textLike(r.sliced(kAtt40UserId, kAtt40UserIdSize)))
                return false;
            timeOffset = kAtt40Time;
        } else if (size == 16) {
            timeOffset = 4;
        }
        if (plausibleTime(readU32(r, timeOffset)))
            ++plausible;
    }
    return plausible * 2 > count;
}

bool saneUsers(QByteArrayView records, int size)
{
    const qsizetype count = records.size() / size;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView r = records.sliced(i * size, size);
        const bool ok = size == 72 ? textLike(r.sliced(kUser72Name, kUser72NameSize)) &&
                                         textLike(r.sliced(kUser72UserId, kUser72UserIdSize))
                                   : textLike(r.sliced(kUser28Name, kUser28NameSize));
        if (!ok)
            return false;
    }
    return true;
}

template <std::size_t N>
int chooseSize(QByteArrayView records, std::optional<quint32> count, const int (&sizes)[N],
               bool (*sane)(QByteArrayView, int))
{
    if (records.isEmpty())
        return sizes[0];
    if (count && *count > 0 && records.size() % qsizetype(*count) == 0) {
        const qsizetype size = records.size() / qsizetype(*count);
        if (std::find(std::begin(sizes), std::end(sizes), size) != std::end(sizes))
            return int(size);
    }
    for (int size : sizes) {
        if (records.size() % size == 0 && sane(records, size))
            return size;
    }
    return 0;
}

} // namespace

std::optional<TextEncoding> TextEncoding::fromName(const QString& name)
{
    const QByteArray latin = name.trimmed().toLatin1();
    if (latin.isEmpty())
        return std::nullopt;
    if (const std::optional<QStringConverter::Encoding> builtIn =
            QStringConverter::encodingForName(latin.constData()))
        return TextEncoding(*builtIn);
    if (!QStringEncoder(latin.constData()).isValid() || !QStringDecoder(latin.constData()).isValid())
        return std::nullopt;
    TextEncoding encoding;
    encoding.m_name = latin;
    return encoding;
}

QString TextEncoding::name() const
{
    if (!m_name.isEmpty())
        return QString::fromLatin1(m_name);
    return QString::fromLatin1(QStringConverter::nameForEncoding(m_encoding));
}

QString TextEncoding::decode(QByteArrayView bytes) const
{
    QStringDecoder decoder =
        m_name.isEmpty() ? QStringDecoder(m_encoding) : QStringDecoder(m_name.constData());
    return decoder.decode(bytes);
}

QByteArray TextEncoding::encode(QStringView text) const
{
    QStringEncoder encoder =
        m_name.isEmpty() ? QStringEncoder(m_encoding) : QStringEncoder(m_name.constData());
    return encoder.encode(text);
}

QString AttendanceRecord::problem() const
{
    if (userId.isEmpty())
        return u"matricule vide"_s;
    if (rawTime == 0)
        return u"horodatage vide (%1)"_s.arg(time.toString());
    if (!time.isValid())
        return u"date impossible %1"_s.arg(time.toString());
    return {};
}

QString decodeText(QByteArrayView field, const TextEncoding& encoding)
{
    const qsizetype end = field.indexOf('\0');
    return encoding.decode(end < 0 ? field : field.first(end));
}

QByteArray encodeText(const QString& text, qsizetype maxBytes, const TextEncoding& encoding)
{
    QByteArray bytes = encoding.encode(text);
    qsizetype length = text.size();
    while (bytes.size() > maxBytes && length > 0) {
        --length;
        if (length > 0 && text.at(length).isLowSurrogate())
            --length;
        bytes = encoding.encode(QStringView(text).first(length));
    }
    return bytes;
}

std::optional<AttendanceRecord> decodeAttendance(QByteArrayView r, const TextEncoding& encoding)
{
    AttendanceRecord record;
    switch (r.size()) {
    case 40:
        record.serial = readU16(r, 0);
        record.userId = decodeText(r.sliced(kAtt40UserId, kAtt40UserIdSize), encoding);
        record.verifyMode = quint8(r[kAtt40Verify]);
        record.rawTime = readU32(r, kAtt40Time);
        record.state = quint8(r[kAtt40State]);
        record.workCode = readU32(r, kAtt40WorkCode);
        break;
    case 16:
        record.userId = QString::number(readU32(r, 0));
        record.rawTime = readU32(r, 4);
        record.state = quint8(r[8]);
        record.verifyMode = quint8(r[9]);
        record.workCode = readU32(r, 12);
        break;
    case 8:
        record.serial = readU16(r, 0);
        record.userId = QString::number(record.serial);
        record.verifyMode = quint8(r[2]);
        record.rawTime = readU32(r, 3);
        record.state = quint8(r[7]);
        break;
    default:
        return std::nullopt;
    }
    record.time = decodeTime(record.rawTime);
    return record;
}

QByteArray encodeAttendance(const AttendanceRecord& record, int size, const TextEncoding& encoding)
{
    QByteArray r(size, '\0');
    switch (size) {
    case 40:
        qToLittleEndian(record.serial, r.data());
        putText(r, kAtt40UserId, encodeText(record.userId, kAtt40UserIdSize, encoding));
        r[kAtt40Verify] = char(record.verifyMode);
        qToLittleEndian(record.rawTime, r.data() + kAtt40Time);
        r[kAtt40State] = char(record.state);
        qToLittleEndian(record.workCode, r.data() + kAtt40WorkCode);
        r[36] = char(0xFF); // as captured from real devices
        break;
    case 16:
        qToLittleEndian(record.userId.toUInt(), r.data());
        qToLittleEndian(record.rawTime, r.data() + 4);
        r[8] = char(record.state);
        r[9] = char(record.verifyMode);
        qToLittleEndian(record.workCode, r.data() + 12);
        break;
    case 8:
        qToLittleEndian(record.serial, r.data());
        r[2] = char(record.verifyMode);
        qToLittleEndian(record.rawTime, r.data() + 3);
        r[7] = char(record.state);
        break;
    default:
        return {};
    }
    return r;
}

std::optional<UserRecord> decodeUser(QByteArrayView r, const TextEncoding& encoding)
{
    UserRecord user;
    if (r.size() == 72) {
        user.uid = readU16(r, 0);
        user.privilege = quint8(r[kUser72Privilege]);
        user.password = decodeText(r.sliced(kUser72Password, kUser72PasswordSize), encoding);
        user.name = decodeText(r.sliced(kUser72Name, kUser72NameSize), encoding);
        user.card = readU32(r, kUser72Card);
        user.group = quint8(r[kUser72Group]);
        user.userId = decodeText(r.sliced(kUser72UserId, kUser72UserIdSize), encoding);
    } else if (r.size() == 28) {
        user.uid = readU16(r, 0);
        user.privilege = quint8(r[2]);
        user.password = decodeText(r.sliced(kUser28Password, kUser28PasswordSize), encoding);
        user.name = decodeText(r.sliced(kUser28Name, kUser28NameSize), encoding);
        user.card = readU32(r, kUser28Card);
        user.group = quint8(r[kUser28Group]);
        user.userId = QString::number(readU32(r, kUser28UserId));
    } else {
        return std::nullopt;
    }
    return user;
}

std::optional<QByteArray> encodeUser(const UserRecord& user, int size, QString* error,
                                     const TextEncoding& encoding)
{
    const auto fail = [error](const QString& message) -> std::optional<QByteArray> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (user.userId.isEmpty())
        return fail(u"matricule vide"_s);
    QByteArray r(size, '\0');
    qToLittleEndian(user.uid, r.data());
    r[kUser72Privilege] = char(user.privilege);
    if (size == 72) {
        const QByteArray userId = encoding.encode(user.userId);
        if (userId.size() > kUser72UserIdSize - 1)
            return fail(u"matricule « %1 » trop long (%2 octets au plus)"_s.arg(user.userId)
                            .arg(kUser72UserIdSize - 1));
        const QByteArray password = encodeText(user.password, kUser72PasswordSize - 1, encoding);
        if (password.size() < encodedSize(user.password, encoding))
            return fail(u"mot de passe trop long"_s);
        putText(r, kUser72Password, password);
        putText(r, kUser72Name, encodeText(user.name, kUser72NameSize - 1, encoding));
        qToLittleEndian(user.card, r.data() + kUser72Card);
        r[kUser72Group] = char(user.group);
        putText(r, kUser72UserId, userId);
        return r;
    }
    if (size == 28) {
        bool numeric = false;
        const quint32 pin = user.userId.toUInt(&numeric);
        if (!numeric || QString::number(pin) != user.userId)
            return fail(
                u"matricule « %1 » non numérique, refusé par ce modèle de pointeuse"_s.arg(user.userId));
        const QByteArray password = encodeText(user.password, kUser28PasswordSize, encoding);
        if (password.size() < encodedSize(user.password, encoding))
            return fail(u"mot de passe trop long"_s);
        putText(r, kUser28Password, password);
        putText(r, kUser28Name, encodeText(user.name, kUser28NameSize, encoding));
        qToLittleEndian(user.card, r.data() + kUser28Card);
        r[kUser28Group] = char(user.group);
        qToLittleEndian(pin, r.data() + kUser28UserId);
        return r;
    }
    return fail(u"format d'utilisateur inconnu (%1 octets)"_s.arg(size));
}

std::optional<QByteArrayView> tableRecords(QByteArrayView table, QString* error)
{
    if (table.size() < 4) {
        if (error)
            *error = u"table de %1 octets, sans sa longueur"_s.arg(table.size());
        return std::nullopt;
    }
    const quint32 bytes = readU32(table, 0);
    if (qint64(bytes) > qint64(table.size() - 4)) {
        if (error)
            *error =
                u"la table annonce %1 octets mais n'en contient que %2"_s.arg(bytes).arg(table.size() - 4);
        return std::nullopt;
    }
    return table.sliced(4, qsizetype(bytes));
}

QByteArray makeTable(QByteArrayView records)
{
    QByteArray table;
    table.reserve(4 + records.size());
    appendU32(table, quint32(records.size()));
    table.append(records);
    return table;
}

int attendanceRecordSize(QByteArrayView records, std::optional<quint32> count)
{
    return chooseSize(records, count, kAttendanceSizes, &saneAttendance);
}

int userRecordSize(QByteArrayView records, std::optional<quint32> count)
{
    return chooseSize(records, count, kUserSizes, &saneUsers);
}

} // namespace kova::zk
