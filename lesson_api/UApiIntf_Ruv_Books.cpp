// Textbooks, their chapter trees and the lesson (course) types.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using qjson::Json;

// Reading table: the text on the left is the member name in the reply, the pointer is where its
// value goes. GetBooksList reads through it, while requests are written by BookBody, so a new book
// field has to be added in both places.
const TFields<rBooks> kBooks = {
    {"ID", &rBooks::ID},           {"BookName", &rBooks::BookName}, {"Publish", &rBooks::Publish},
    {"Subject", &rBooks::Subject}, {"Grade", &rBooks::Grade},       {"Part", &rBooks::Part},
};

// The rows come back as a flat list. The tree is held in PID, and nothing here turns it into
// nested nodes.
const TFields<rChapter> kChapter = {
    {"ID", &rChapter::ID},   {"BooksID", &rChapter::BooksID}, {"Name", &rChapter::Name},
    {"PID", &rChapter::PID}, {"SortID", &rChapter::SortID},   {"ChapterType", &rChapter::ChapterType},
};

// The JSON name is "Type" while the struct field is _Type; LessonTypeBody writes with the same
// pairing.
const TFields<rLessonType> kLessonType = {
    {"ID", &rLessonType::ID},           {"LessonType", &rLessonType::LessonType},
    {"Type", &rLessonType::_Type},      {"StartTime", &rLessonType::StartTime},
    {"EndTime", &rLessonType::EndTime}, {"StartShareScope", &rLessonType::StartShareScope},
    {"Able", &rLessonType::Able},
};

// One body serves create and update, so the two requests cannot drift apart. A record with ID 7
// leaves CreateBooks without the 7, and leaves UpdateBooks with "ID" 7 beside the same five texts.
TBody BookBody(const rBooks& b, bool withID) {
  TBody body;
  if (withID) body.Num("ID", b.ID);
  return body.Str("BookName", b.BookName)
      .Str("Publish", b.Publish)
      .Str("Subject", b.Subject)
      .Str("Grade", b.Grade)
      .Str("Part", b.Part);
}

// Same withID switch as in BookBody, but BooksID, PID, SortID and ChapterType go as numbers.
// BooksID and PID are part of an update too, so the record passed in must hold the right book and
// parent.
TBody ChapterBody(const rChapter& c, bool withID) {
  TBody body;
  if (withID) body.Num("ID", c.ID);
  return body.Num("BooksID", c.BooksID)
      .Str("Name", c.Name)
      .Num("PID", c.PID)
      .Num("SortID", c.SortID)
      .Num("ChapterType", c.ChapterType);
}

// "Able" is the server's to say; it is never sent.
TBody LessonTypeBody(const rLessonType& t) {
  // "ID" is written for adding as well as for updating, because both requests share this body;
  // there is no switch as in BookBody.
  return TBody()
      .Num("ID", t.ID)
      .Str("LessonType", t.LessonType)
      .Num("Type", t._Type)
      .Str("StartTime", t.StartTime)
      .Str("EndTime", t.EndTime)
      .Num("StartShareScope", t.StartShareScope);
}

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::GetBooksList() {
  return Post("Books/GetBooksList", TBody::Empty());
}
QString THttpObj::CreateBooks(const rBooks& b) {
  return Post("Books/CreateBooks", BookBody(b, false));
}
QString THttpObj::UpdateBooks(const rBooks& b) {
  return Post("Books/UpdateBooks", BookBody(b, true));
}
QString THttpObj::DeleteBooks(qint64 booksID) {
  // The parameter is spelled "booksID" here, "bookID" in GetChapterList and "BooksID" inside a
  // chapter record. Each belongs to its own request, so do not unify them.
  return Post("Books/DeleteBooks", TBody().Num("booksID", booksID));
}
QString THttpObj::GetChapterList(qint64 bookID) {
  return Post("Books/GetChapterList", TBody().Num("bookID", bookID));
}
QString THttpObj::CreateChapter(const rChapter& c) {
  return Post("Books/CreateChapter", ChapterBody(c, false));
}
QString THttpObj::UpdateChapter(const rChapter& c) {
  return Post("Books/UpdateChapter", ChapterBody(c, true));
}
QString THttpObj::DeleteChapter(qint64 chapterID) {
  return Post("Books/DeleteChapter", TBody().Num("chapterID", chapterID));
}
// The time argument has never been part of the request.
QString THttpObj::GetLessonTypeList(const QString& /*Time*/) {
  return Post("Books/GetLessonTypeList", TBody::Empty());
}
QString THttpObj::AddLessonType(const rLessonType& t) {
  return Post("Books/AddLessonType", LessonTypeBody(t));
}
QString THttpObj::CreateLessonType(const QString& LessonTypeName) {
  // Sends the name alone; AddLessonType is the call that passes times, type and share scope as
  // well.
  return Post("Books/CreateLessonType", TBody().Str("LessonTypeName", LessonTypeName));
}
QString THttpObj::UpdateLessonType(const rLessonType& t) {
  return Post("Books/UpdateLessonType", LessonTypeBody(t));
}
QString THttpObj::DeleteLessonTypeList(const QString& IDList) {
  // The IDs stay one text from caller to request: nothing here splits, checks or converts them.
  return Post("Books/DeleteLessonTypeList", TBody().Str("IDList", IDList));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

using namespace strict;

bool TApi::GetBooksList(lBooks& data, QString& exceptionstr) {
  return ReadListOf(Http().GetBooksList(), exceptionstr, "booksList", data, {&kBooks});
}

qint64 TApi::CreateBooks(rBooks& aBooks, QString& exceptionstr) {
  // The new ID is taken from "booksID" and handed back as the return value. aBooks itself stays
  // unchanged, since the request method takes it as const, so a caller who wants the ID in the
  // record must store it there.
  return strict::Creation(Http().CreateBooks(aBooks), exceptionstr, "booksID");
}

bool TApi::UpdateBooks(rBooks& aBooks, QString& exceptionstr) {
  return strict::Action(Http().UpdateBooks(aBooks), exceptionstr, "booksResult");
}

bool TApi::DeleteBooks(qint64 booksID, QString& exceptionstr) {
  // Deleting reports under "booksResult", the same member as updating; chapters use
  // "chapterResult" for their pair of calls.
  return strict::Action(Http().DeleteBooks(booksID), exceptionstr, "booksResult");
}

bool TApi::GetChapterList(qint64 bookID, lChapter& data, QString& exceptionstr) {
  return ReadListOf(Http().GetChapterList(bookID), exceptionstr, "chapterList", data, {&kChapter});
}

qint64 TApi::CreateChapter(rChapter& aChapter, QString& exceptionstr) {
  return strict::Creation(Http().CreateChapter(aChapter), exceptionstr, "chapterID");
}

bool TApi::UpdateChapter(rChapter& aChapter, QString& exceptionstr) {
  return strict::Action(Http().UpdateChapter(aChapter), exceptionstr, "chapterResult");
}

bool TApi::DeleteChapter(qint64 chapterID, QString& exceptionstr) {
  return strict::Action(Http().DeleteChapter(chapterID), exceptionstr, "chapterResult");
}

bool TApi::GetLessonTypeList(const QString& Time, lLessonType& data, QString& exceptionstr) {
  return ReadListOf(Http().GetLessonTypeList(Time), exceptionstr, "LessonTypeList", data, {&kLessonType});
}

qint64 TApi::AddLessonType(const rLessonType& aLessonType, QString& exceptionstr) {
  // This call and CreateLessonType both find the new ID under "LessonTypeID", though their
  // requests differ.
  return strict::Creation(Http().AddLessonType(aLessonType), exceptionstr, "LessonTypeID");
}

qint64 TApi::CreateLessonType(const QString& LessonTypeName, QString& exceptionstr) {
  return strict::Creation(Http().CreateLessonType(LessonTypeName), exceptionstr, "LessonTypeID");
}

bool TApi::UpdateLessonType(const rLessonType& aLessonType, QString& exceptionstr) {
  return strict::Action(Http().UpdateLessonType(aLessonType), exceptionstr, "UpdateResult");
}

bool TApi::DeleteLessonTypeList(const QString& IDList, QString& exceptionstr) {
  // The outcome of a deletion is read from "UpdateResult", as for an update.
  return strict::Action(Http().DeleteLessonTypeList(IDList), exceptionstr, "UpdateResult");
}

}  // namespace UApiIntf_Ruv
