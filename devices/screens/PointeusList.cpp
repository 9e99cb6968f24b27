#include "devices/screens/PointeusList.h"

#include "devices/PushCommandQueue.h"
#include "devices/U_ZkTeco.h"

#include <QHostAddress>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kova {

ListDefinition pointeusListDefinition()
{
    ListDefinition d;
    d.subject = u"POINTEUS"_s;
    d.select = {"SELECT A.* FROM POINTEUS A ORDER BY A.N_POINTEUS"};
    d.insert = {"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE, NUMERO_SERIE)"
                " VALUES (:N_POINTEUS, :IP, :PORT, :PROTOCOLE, :MODELE, :NUMERO_SERIE)"};
    d.update = {"UPDATE POINTEUS SET N_POINTEUS = :N_POINTEUS, IP = :IP, PORT = :PORT,"
                " PROTOCOLE = :PROTOCOLE, MODELE = :MODELE, NUMERO_SERIE = :NUMERO_SERIE"
                " WHERE N_POINTEUS = :OLD_N_POINTEUS"};
    d.remove = {"DELETE FROM POINTEUS WHERE N_POINTEUS = :OLD_N_POINTEUS"};
    d.keys = {u"N_POINTEUS"_s};
    // A push clock calls the server: its serial number identifies it, its address and port are optional.
    // A clock added by hand is read like one the scan found.
    d.initNewRow = [](QSqlRecord& row) { row.setValue(u"PROTOCOLE"_s, U_ZkTeco::zkProtocole()); };
    d.check = [](const QSqlRecord& row, const QSqlRecord&) -> RowProblem {
        if (RowProblem p = notDigits(row, u"N_POINTEUS"_s, u"le numéro de pointeuse"_s); p.isSet())
            return p;
        const bool push = isPushProtocole(row.value(u"PROTOCOLE"_s).toString());
        const QString ip = row.value(u"IP"_s).toString().trimmed();
        const QString serial = row.value(u"NUMERO_SERIE"_s).toString().trimmed();
        if (push) {
            static const QRegularExpression serialShape(u"^[A-Za-z0-9]{1,50}$"_s);
            if (serial.isEmpty())
                return {u"Le champ « N° SÉRIE » est obligatoire pour une pointeuse ZK PUSH."_s,
                        u"NUMERO_SERIE"_s};
            if (!serialShape.match(serial).hasMatch())
                return {u"« %1 » n'est pas un numéro de série (lettres et chiffres)."_s.arg(serial),
                        u"NUMERO_SERIE"_s};
            return {};
        }
        for (const QString& field : {u"IP"_s, u"PORT"_s}) {
            const QVariant v = row.value(field);
            if (v.isNull() || v.toString().trimmed().isEmpty())
                return {u"Le champ « %1 » est obligatoire."_s.arg(field), field};
        }
        QHostAddress address;
        if (!address.setAddress(ip) || address.protocol() != QAbstractSocket::IPv4Protocol ||
            ip.count(u'.') != 3)
            return {
                u"« %1 » n'est pas une adresse IP (quatre nombres de 0 à 255 séparés par des points)."_s.arg(
                    ip),
                u"IP"_s};
        const int port = row.value(u"PORT"_s).toInt();
        if (port < 1 || port > 65535)
            return {u"Le port doit être un nombre de 1 à 65535 (4370 pour une pointeuse ZK)."_s, u"PORT"_s};
        return {};
    };
    // Staff rows keep the number of a deleted clock.
    d.deleteEffects = {
        {{"SELECT COUNT(*) FROM EFFECTIF WHERE N_POINTEUS = :OLD_N_POINTEUS"},
         u"%1 employé(s) gardent le numéro de cette pointeuse, qui ne sera plus enregistrée."_s}};
    d.columns = {{u"N_POINTEUS"_s, u"N°"_s, 90},
                 {u"IP"_s, u"IP"_s, 170},
                 {u"PORT"_s, u"PORT"_s, 90},
                 {u"MODELE"_s, u"MODELE"_s, 190},
                 {u"PROTOCOLE"_s, u"PROTOCOLE"_s, 130},
                 {u"NUMERO_SERIE"_s, u"N° SÉRIE"_s}};
    // A port reads as a plain number, not with the thousands of an amount.
    d.columns[2].format = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    return d;
}

QIcon deviceIcon(DeviceIcon which)
{
    const int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor navy(0x1B, 0x2F, 0x5E);
    if (which == DeviceIcon::Scan) {
        // A radar: rings around a point, a sweep towards the corner.
        p.setPen(QPen(navy, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 32), 26, 26);
        p.drawEllipse(QPointF(32, 32), 15, 15);
        QPainterPath sweep;
        sweep.moveTo(32, 32);
        sweep.arcTo(QRectF(6, 6, 52, 52), 30, 60);
        sweep.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x9D, 0x4F, 200));
        p.drawPath(sweep);
        p.setBrush(QColor(0x2E, 0x9D, 0x4F));
        p.drawEllipse(QPointF(32, 32), 6, 6);
    } else if (which == DeviceIcon::Clock) {
        // A clock face with its hands at ten past ten.
        p.setPen(QPen(navy, 5));
        p.setBrush(QColor(0xB9, 0xCE, 0xFF));
        p.drawEllipse(QPointF(32, 32), 26, 26);
        p.setPen(QPen(navy, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(21, 24));
        p.setPen(QPen(QColor(0x2E, 0x9D, 0x4F), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(44, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(navy);
        p.drawEllipse(QPointF(32, 32), 4, 4);
    } else {
        // A time clock with its signal waves.
        p.setPen(Qt::NoPen);
        p.setBrush(navy);
        p.drawRoundedRect(QRectF(8, 22, 30, 36), 5, 5);
        p.setBrush(QColor(0xB9, 0xCE, 0xFF));
        p.drawRoundedRect(QRectF(13, 27, 20, 12), 2, 2);
        p.setBrush(QColor(0x2E, 0x9D, 0x4F));
        p.drawEllipse(QPointF(23, 49), 4, 4);
        p.setPen(QPen(QColor(0x2E, 0x9D, 0x4F), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(30, 4, 24, 24), -20 * 16, 130 * 16);
        p.drawArc(QRectF(22, -4, 40, 40), -20 * 16, 130 * 16);
    }
    return QIcon(pixmap);
}

} // namespace kova
