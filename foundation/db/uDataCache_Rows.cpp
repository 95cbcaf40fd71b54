// Resource rows shared by several tables of the cache.
#include <QStringList>

#include "uDataCacheImpl.h"

namespace dc {

const QStringList kResourceColumns = {QStringLiteral("resource_id"),
                                      QStringLiteral("title"),
                                      QStringLiteral("summary"),
                                      QStringLiteral("keys"),
                                      QStringLiteral("language"),
                                      QStringLiteral("author"),
                                      QStringLiteral("author_unit"),
                                      QStringLiteral("author_addr"),
                                      QStringLiteral("author_mail"),
                                      QStringLiteral("other_authors"),
                                      QStringLiteral("publisher"),
                                      QStringLiteral("publisher_unit"),
                                      QStringLiteral("publisher_unit_addr"),
                                      QStringLiteral("publisher_unit_mail"),
                                      QStringLiteral("source"),
                                      QStringLiteral("apply_scope"),
                                      QStringLiteral("version"),
                                      QStringLiteral("resource_size"),
                                      QStringLiteral("Score"),
                                      QStringLiteral("Copyright")};

QString ResourceParams() {
  QStringList params;
  for (const QString& c : kResourceColumns) params << QLatin1Char(':') + c;
  return params.join(QLatin1Char(','));
}

// Fills the placeholders made by ResourceParams, so the names here must equal the column names. It
// does not execute the statement; callers set their own extra parameters before or after it.
void BindResource(TQuery& q, const UploadData& d) {
  q.SetParam(QStringLiteral("resource_id"), d.ID);
  q.SetParam(QStringLiteral("title"), d.Title);
  q.SetParam(QStringLiteral("summary"), d.Summary);
  q.SetParam(QStringLiteral("keys"), d.Keys);
  q.SetParam(QStringLiteral("language"), d.Lang);
  q.SetParam(QStringLiteral("author"), d.Author);
  q.SetParam(QStringLiteral("author_unit"), d.AuthorUnit);
  q.SetParam(QStringLiteral("author_addr"), d.AuthorAddr);
  q.SetParam(QStringLiteral("author_mail"), d.AuthorMail);
  q.SetParam(QStringLiteral("other_authors"), d.OtherAuthors);
  q.SetParam(QStringLiteral("publisher"), d.Publisher);
  q.SetParam(QStringLiteral("publisher_unit"), d.PublisherUnit);
  q.SetParam(QStringLiteral("publisher_unit_addr"), d.PublisherUnitAddr);
  q.SetParam(QStringLiteral("publisher_unit_mail"), d.PublisherUnitMail);
  q.SetParam(QStringLiteral("source"), d.Source);
  q.SetParam(QStringLiteral("apply_scope"), d.ApplyScope);
  q.SetParam(QStringLiteral("version"), d.Version);
  q.SetParam(QStringLiteral("resource_size"), d.ResourceSize);
  q.SetParam(QStringLiteral("Score"), d.Score);
  q.SetParam(QStringLiteral("Copyright"), d.Copyright);
}

// The query must already have been run, since positions are taken from its result. Looking them up
// by name keeps "select *" readers independent of the column order in the table.
ResourceIndex::ResourceIndex(const TQuery& q) {
  // 20 is the length of kResourceColumns; a longer list would leave the extra columns without a
  // position.
  for (int k = 0; k < 20; ++k) at[k] = q.FieldIndex(kResourceColumns[k]);
}

// Overwrites the resource fields of d from the current record and leaves its other members alone,
// so callers fill those themselves.
void ReadResource(const Row& r, const ResourceIndex& ix, UploadData& d, bool withScore) {
  const int* a = ix.at;
  d.ID = r.Int(a[0]);
  d.Title = r.Str(a[1]);
  d.Summary = r.Str(a[2]);
  d.Keys = r.Str(a[3]);
  d.Lang = r.Str(a[4]);
  d.Author = r.Str(a[5]);
  d.AuthorUnit = r.Str(a[6]);
  d.AuthorAddr = r.Str(a[7]);
  d.AuthorMail = r.Str(a[8]);
  d.OtherAuthors = r.Str(a[9]);
  d.Publisher = r.Str(a[10]);
  d.PublisherUnit = r.Str(a[11]);
  d.PublisherUnitAddr = r.Str(a[12]);
  d.PublisherUnitMail = r.Str(a[13]);
  d.Source = r.Str(a[14]);
  d.ApplyScope = r.Str(a[15]);
  d.Version = r.Str(a[16]);
  d.ResourceSize = r.Int(a[17]);
  // Without withScore the previous Score in d survives.
  if (withScore) d.Score = r.Float(a[18]);
  d.Copyright = r.Str(a[19]);
}

// The text starts with a space so it can be appended directly to a statement. For example, sort 1
// with LastUpdateTime gives " order by LastUpdateTime desc". An unknown sort gives an empty
// string, which leaves the order to the database. timeColumn goes in unquoted and must be a name
// fixed in the code.
QString OrderBy(int sort, const QString& timeColumn) {
  switch (sort) {
    case 0:
      return QStringLiteral(" order by title");
    case 1:
      return QStringLiteral(" order by ") + timeColumn + QStringLiteral(" desc");
    case 2:
      return QStringLiteral(" order by resource_size desc");
    default:
      return QString();
  }
}

}  // namespace dc
