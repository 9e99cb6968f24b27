#include "ui/TF_T_EXEL.h"

#include "data/JobHost.h"
#include "data/Sql.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"
#include "sheets/write/GridXlsx.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The model under the grid's proxies, and the rows the grid shows in its order: the
// workbook is written from the source, which a worker thread may read.
const QAbstractItemModel* sourceRows(const QTableView* grid, QList<int>* rows)
{
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows->append(r);
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        for (int& r : *rows)
            r = proxy->mapToSource(proxy->index(r, 0)).row();
        model = proxy->sourceModel();
    }
    return model;
}

int sourceColumn(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        column = proxy->mapToSource(proxy->index(0, column)).column();
        model = proxy->sourceModel();
    }
    return column;
}

} // namespace

TF_T_EXEL::TF_T_EXEL(Prompt& prompt, Platform& platform, JobHost& jobs, QObject* parent)
    : QObject(parent), m_prompt(prompt), m_platform(platform), m_jobs(jobs)
{
    setObjectName(u"F_T_EXEL"_s);
}

QString TF_T_EXEL::nothingToExport()
{
    return u"Rien à exporter : la grille est vide."_s;
}

bool TF_T_EXEL::tuk_ExportGridToXLSX(const QString& baseName, const QTableView* grid, int valueRole)
{
    if (!grid || !grid->model())
        return false;
    // A grid not read yet, emptied, or filtered down to nothing: no file with headers only.
    if (grid->model()->rowCount() == 0) {
        m_prompt.message(nothingToExport(), Prompt::Kind::Information);
        return false;
    }
    QString file = m_prompt.saveFileNameProposing(u"Transfert vers Excel"_s, u"*.xlsx (*.xlsx)"_s,
                                                  baseName + u".xlsx"_s);
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().compare(u"xlsx", Qt::CaseInsensitive) != 0)
        file = QFileInfo(file).dir().filePath(QFileInfo(file).completeBaseName() + u".xlsx"_s);

    sheets::GridSheet sheet;
    QList<int> rows;
    sheet.model = sourceRows(grid, &rows);
    sheet.rows = rows;
    sheet.valueRole = valueRole;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        sheet.columns << (grid->model()->rowCount() > 0 ? sourceColumn(grid, logical) : logical);
        sheet.captions << grid->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    bool written = false;
    QString error;
    JobOptions options;
    options.title = u"Transfert vers Excel"_s;
    options.cancellable = false;
    options.needsDatabase = false;
    const bool ran = m_jobs.run(
        options,
        [&](const DbRef&, JobProgress& progress) {
            progress.setStep(u"Écriture de « %1 »"_s.arg(QDir::toNativeSeparators(file)), rows.size());
            sheet.progress = [&progress](int done, int total) { progress.setCount(done, total); };
            written = sheets::writeGridXlsx(sheet, file, &error);
        },
        &error);
    if (!ran || !written) {
        m_prompt.error(fileWriteFailure(
            file, error,
            u"Le fichier « %1 » n'a pas été écrit : %2"_s.arg(QDir::toNativeSeparators(file), error)));
        return false;
    }
    m_file = file;
    if (m_prompt.confirmTitled(u"Confirmation"_s,
                               u"Ouvrir le fichier « %1 » ?"_s.arg(QDir::toNativeSeparators(file))) &&
        !m_platform.openDocument(file))
        m_prompt.message(u"Aucun programme n'a pu ouvrir « %1 »."_s.arg(QDir::toNativeSeparators(file)),
                         Prompt::Kind::Warning);
    return true;
}

} // namespace kova
