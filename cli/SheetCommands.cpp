#include "cli/SheetCommands.h"

#include "attendance/AttendanceColumns.h"
#include "attendance/PunchImport.h"
#include "cli/BatchSupport.h"
#include "sheets/write/GridXlsx.h"
#include "staff/StaffImport.h"
#include "staff/StaffSql.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListStore.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The FILE first, then the options; nullopt (the reason printed) when they do not parse.
struct SheetArguments
{
    QString file;
    BatchOptions options;
};

std::optional<SheetArguments> parse(const QStringList& arguments, const QList<OptionRule>& extra, int* code,
                                    const QString& suffix = {})
{
    const QString file = arguments.value(0);
    if (file.isEmpty() || file.startsWith(u"--")) {
        *code = usageError(u"indiquez le fichier juste après la commande"_s);
        return std::nullopt;
    }
    if (!suffix.isEmpty() && !file.endsWith(suffix, Qt::CaseInsensitive)) {
        *code = usageError(u"le fichier doit se terminer par %1 : %2"_s.arg(suffix, file));
        return std::nullopt;
    }
    QString error;
    const auto options = parseOptions(arguments.mid(1), CommandSyntax::onDatabase(extra), &error);
    if (!options) {
        *code = usageError(error);
        return std::nullopt;
    }
    return SheetArguments{file, *options};
}

// Both imports: read and check, then store, in one job; the summary and an exit code.
template <typename Import> int runImport(const QStringList& arguments, const QString& title)
{
    int code = 0;
    const auto args =
        parse(arguments, {{u"--wait"_s, OptionKind::Seconds}, {u"--replace"_s, OptionKind::Switch}}, &code);
    if (!args)
        return code;
    QString error;
    const int wait = args->options.seconds(u"--wait"_s);
    auto context = makeContext(args->options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    Import import(QDir::current().absoluteFilePath(args->file));
    const bool replace = args->options.has(u"--replace"_s);
    if (!runBatchJob(
            *context, title,
            [&](const DbRef& db, JobProgress& progress) {
                if (import.read(db, progress))
                    import.store(db, replace, batchHolder(), wait, progress);
            },
            &error))
        return fail(error);
    const auto& report = import.report();
    if (!report.lockMessage.isEmpty())
        return failWith(ExitWorkLocked, report.lockMessage);
    if (report.cancelled)
        return fail(jobCancelledText());
    if (!report.error.isEmpty())
        return fail(report.error);
    for (const QString& line : report.summaryLines(-1))
        out() << line << Qt::endl;
    return report.incomplete.isEmpty() ? 0 : fail(report.incomplete);
}

// The grid of one of the screens, filled from the database.
struct ExportGrid
{
    std::unique_ptr<QAbstractItemModel> model;
    QList<int> columns;
    int valueRole = Qt::EditRole;
};

std::optional<ExportGrid> gridOf(const QString& kind, const DbRef& db, DbError* error)
{
    ExportGrid grid;
    if (kind == u"staff") {
        const ListDefinition definition = staff::staffListDefinition();
        ListStore store(definition, db.dialect);
        QList<QSqlRecord> rows;
        QSqlRecord shape;
        if (!store.load(db.db, &rows, &shape, error))
            return std::nullopt;
        auto model = std::make_unique<ListModel>(definition.columns);
        model->setRows(rows);
        grid.model = std::move(model);
        return grid;
    }
    // The attendance grids: their shown columns, their typed values under Qt::UserRole.
    auto shown = [&grid](const auto& columns) {
        for (int c = 0; c < columns.size(); ++c)
            if (!columns.at(c).hidden)
                grid.columns << c;
        grid.valueRole = Qt::UserRole;
    };
    if (kind == u"daily") {
        const auto rows = DailyView(db).read(error);
        if (!rows)
            return std::nullopt;
        auto model = std::make_unique<ColumnTableModel<DailyRow>>(dailyColumns());
        model->setRows(*rows);
        shown(model->columns());
        grid.model = std::move(model);
        return grid;
    }
    const auto rows = MonthlyResult(db).read(error);
    if (!rows)
        return std::nullopt;
    auto model = std::make_unique<ColumnTableModel<MonthlyResultRow>>(monthlyColumns());
    model->setRows(*rows);
    shown(model->columns());
    grid.model = std::move(model);
    return grid;
}

} // namespace

int runImportStaff(const QStringList& arguments)
{
    return runImport<staff::StaffImport>(arguments, u"Import de l'effectif"_s);
}

int runImportPunches(const QStringList& arguments)
{
    return runImport<PunchImport>(arguments, u"Import des pointages"_s);
}

int runExport(const QStringList& arguments)
{
    const QString kind = arguments.value(0);
    if (kind != u"staff" && kind != u"daily" && kind != u"monthly")
        return usageError(u"grille inconnue : « %1 » (staff, daily ou monthly)"_s.arg(kind));
    int code = 0;
    const auto args = parse(arguments.mid(1), {}, &code, u".xlsx"_s);
    if (!args)
        return code;
    QString error;
    auto context = makeContext(args->options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    const QString file = QDir::current().absoluteFilePath(args->file);
    bool written = false;
    int rows = 0;
    if (!runBatchJob(
            *context, u"Transfert vers Excel"_s,
            [&](const DbRef& db, JobProgress& progress) {
                progress.setStep(u"Lecture de la grille"_s);
                DbError dbError;
                std::optional<ExportGrid> grid = gridOf(kind, db, &dbError);
                if (!grid) {
                    error = u"La grille n'a pas pu être lue. Détail : %1"_s.arg(dbError.text);
                    return;
                }
                progress.setStep(u"Écriture de « %1 »"_s.arg(QDir::toNativeSeparators(file)));
                sheets::GridSheet sheet;
                sheet.model = grid->model.get();
                sheet.columns = grid->columns;
                sheet.valueRole = grid->valueRole;
                rows = grid->model->rowCount();
                written = sheets::writeGridXlsx(sheet, file, &error);
            },
            &error))
        return fail(error);
    if (!written)
        return fail(fileWriteFailure(file, error, error));
    out() << "Lignes écrites : " << rows << Qt::endl;
    out() << "Fichier : " << QDir::toNativeSeparators(file) << Qt::endl;
    return 0;
}

} // namespace kova
