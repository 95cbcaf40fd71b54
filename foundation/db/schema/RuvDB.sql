-- The tables of the main program's local database "RuvDB.abs". The build creates the file from this
-- text under the installation's database password; the program itself never creates, alters or
-- drops a table.
--
-- Kinds: IDs, counters, flags and states are INTEGER; texts are TEXT; date-times are TEXT in the form
-- "yyyy-mm-dd hh:mm:ss", which also orders and compares correctly as text. A transfer task's
-- completion and deletion times hold the zero date until they are set.

-- The signed-in users' records and the platform's security questions.
CREATE TABLE UserInfo (
  user_name TEXT NOT NULL,
  user_real_name TEXT,
  mobile TEXT,
  working_phone TEXT,
  home_phone TEXT,
  mail TEXT,
  icon TEXT,
  QQ TEXT,
  Department TEXT,
  UserSex TEXT,
  IdentityCode TEXT
);
CREATE INDEX UserInfo_user ON UserInfo(user_name);

CREATE TABLE Question (
  question_id INTEGER,
  question_stem TEXT
);

-- Accounts remembered by the login window; ID gives the order of insertion.
CREATE TABLE LoginList (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  UserAccount TEXT,
  UserPassword TEXT,
  KeepPassword INTEGER DEFAULT 0,
  AutoLogin INTEGER DEFAULT 0,
  UserIcon TEXT
);

-- Catalogue trees of the resource platform, one row per node.
CREATE TABLE cataloginfo (
  user_name TEXT,
  EntryID INTEGER,
  ParentEntryID INTEGER,
  EntryName TEXT,
  EntryDesc TEXT,
  EntryType INTEGER,
  RootID INTEGER
);
CREATE INDEX cataloginfo_parent ON cataloginfo(ParentEntryID);
CREATE INDEX cataloginfo_entry ON cataloginfo(EntryID);
CREATE INDEX cataloginfo_root ON cataloginfo(RootID);

CREATE TABLE GradeCatalogInfo (
  user_name TEXT,
  EntryID INTEGER,
  ParentEntryID INTEGER,
  EntryName TEXT,
  EntryDesc TEXT,
  EntryType INTEGER
);
CREATE INDEX GradeCatalogInfo_parent ON GradeCatalogInfo(user_name, ParentEntryID);

CREATE TABLE SubjectCatalogInfo (
  user_name TEXT,
  EntryID INTEGER,
  ParentEntryID INTEGER,
  EntryName TEXT,
  EntryDesc TEXT,
  EntryType INTEGER
);
CREATE INDEX SubjectCatalogInfo_parent ON SubjectCatalogInfo(user_name, ParentEntryID);

-- The personal space: the folder tree and the resources of the folder fetched last.
CREATE TABLE Userspace (
  user_name TEXT,
  dir_id INTEGER,
  parent_dir_id INTEGER,
  dir_name TEXT,
  dir_type INTEGER DEFAULT 0,
  created_time TEXT
);
CREATE INDEX Userspace_parent ON Userspace(user_name, parent_dir_id);
CREATE INDEX Userspace_dir ON Userspace(dir_id);

CREATE TABLE UserSpace_ResourceInfo (
  user_name TEXT,
  Dir_ID INTEGER,
  resource_id INTEGER,
  title TEXT,
  summary TEXT,
  keys TEXT,
  language TEXT,
  author TEXT,
  author_unit TEXT,
  author_addr TEXT,
  author_mail TEXT,
  other_authors TEXT,
  publisher TEXT,
  publisher_unit TEXT,
  publisher_unit_addr TEXT,
  publisher_unit_mail TEXT,
  source TEXT,
  apply_scope TEXT,
  version TEXT,
  resource_size INTEGER,
  Score REAL,
  Copyright TEXT,
  update_time TEXT,
  status INTEGER,
  SharingStatus INTEGER
);
CREATE INDEX UserSpace_ResourceInfo_dir ON UserSpace_ResourceInfo(user_name, Dir_ID);
CREATE INDEX UserSpace_ResourceInfo_res ON UserSpace_ResourceInfo(resource_id);

-- Favourite and shared resources.
CREATE TABLE Favorite_Resource (
  user_name TEXT,
  Dir_ID INTEGER,
  resource_id INTEGER,
  title TEXT,
  summary TEXT,
  keys TEXT,
  language TEXT,
  author TEXT,
  author_unit TEXT,
  author_addr TEXT,
  author_mail TEXT,
  other_authors TEXT,
  publisher TEXT,
  publisher_unit TEXT,
  publisher_unit_addr TEXT,
  publisher_unit_mail TEXT,
  source TEXT,
  apply_scope TEXT,
  version TEXT,
  resource_size INTEGER,
  is_choiced_resource INTEGER DEFAULT 0,
  Score REAL,
  Copyright TEXT,
  LastUpdateTime TEXT,
  CollectTime TEXT,
  status INTEGER,
  SharingStatus INTEGER,
  DownloadCount INTEGER,
  CollectCount INTEGER,
  Cost INTEGER,
  Dir INTEGER,
  RemarkCount INTEGER,
  NominalAuthorID INTEGER,
  NominalAuthorName TEXT
);
CREATE INDEX Favorite_Resource_dir ON Favorite_Resource(user_name, Dir_ID);
CREATE INDEX Favorite_Resource_res ON Favorite_Resource(user_name, resource_id);

CREATE TABLE Share_Resource (
  user_name TEXT,
  resource_id INTEGER,
  title TEXT,
  summary TEXT,
  keys TEXT,
  language TEXT,
  author TEXT,
  author_unit TEXT,
  author_addr TEXT,
  author_mail TEXT,
  other_authors TEXT,
  publisher TEXT,
  publisher_unit TEXT,
  publisher_unit_addr TEXT,
  publisher_unit_mail TEXT,
  source TEXT,
  apply_scope TEXT,
  version TEXT,
  resource_size INTEGER,
  Score REAL,
  Copyright TEXT,
  LastUpdateTime TEXT,
  CollectTime TEXT,
  status INTEGER,
  SharingStatus INTEGER,
  DownloadCount INTEGER,
  CollectCount INTEGER,
  Cost INTEGER,
  Dir INTEGER,
  RemarkCount INTEGER,
  NominalAuthorID INTEGER,
  NominalAuthorName TEXT,
  -- the sharing request of the resource
  Resource INTEGER,
  Remark TEXT,
  Scope TEXT,
  SubmitTime TEXT,
  AuditResult INTEGER DEFAULT 0,
  AuditSuggestion TEXT,
  AuditTime TEXT,
  IsChoiced INTEGER DEFAULT 0,
  IsRecommended INTEGER DEFAULT 0
);
CREATE INDEX Share_Resource_user ON Share_Resource(user_name);

-- Pages of search results, transfer history and recommendation lists.
CREATE TABLE Search_Resource_info (
  Catalogs TEXT,
  PageSize INTEGER,
  PageIndex INTEGER,
  resource_id INTEGER,
  title TEXT,
  summary TEXT,
  keys TEXT,
  language TEXT,
  author TEXT,
  author_unit TEXT,
  author_addr TEXT,
  author_mail TEXT,
  other_authors TEXT,
  publisher TEXT,
  publisher_unit TEXT,
  publisher_unit_addr TEXT,
  publisher_unit_mail TEXT,
  source TEXT,
  apply_scope TEXT,
  version TEXT,
  resource_size INTEGER,
  is_choiced_resource INTEGER DEFAULT 0,
  is_recommended_resource INTEGER DEFAULT 0,
  SearchKey TEXT,
  rscenter INTEGER DEFAULT 0,
  Styles TEXT,
  choiced INTEGER DEFAULT 0,
  OnlyFree INTEGER DEFAULT 0,
  Score REAL,
  Copyright TEXT,
  LastUpdateTime TEXT,
  update_time TEXT
);
CREATE INDEX Search_Resource_info_page ON Search_Resource_info(Catalogs, PageIndex);

CREATE TABLE history_up (
  user_name TEXT,
  UploadTime TEXT,
  AuthorUnit TEXT,
  AuthorAddr TEXT,
  AuthorMail TEXT,
  OtherAuthors TEXT,
  Publisher TEXT,
  PublisherUnit TEXT,
  PublisherUnitAddr TEXT,
  PublisherUnitMail TEXT,
  Source TEXT,
  Path TEXT,
  IsChoiced INTEGER DEFAULT 0,
  IsRecommended INTEGER DEFAULT 0,
  ID INTEGER,
  Title TEXT,
  Summary TEXT,
  Keys TEXT,
  Lang TEXT,
  Author TEXT,
  ApplyScope TEXT,
  Copyright TEXT,
  Version TEXT,
  LastUpdateTime TEXT,
  ResourceSize INTEGER
);
CREATE INDEX history_up_user ON history_up(user_name, UploadTime);

CREATE TABLE history_down (
  user_name TEXT,
  DownloadTime TEXT,
  AuthorUnit TEXT,
  AuthorAddr TEXT,
  AuthorMail TEXT,
  OtherAuthors TEXT,
  Publisher TEXT,
  PublisherUnit TEXT,
  PublisherUnitAddr TEXT,
  PublisherUnitMail TEXT,
  Source TEXT,
  IsChoiced INTEGER DEFAULT 0,
  IsRecommended INTEGER DEFAULT 0,
  ID INTEGER,
  Title TEXT,
  Summary TEXT,
  Keys TEXT,
  Lang TEXT,
  Author TEXT,
  ApplyScope TEXT,
  Copyright TEXT,
  Version TEXT,
  LastUpdateTime TEXT,
  ResourceSize INTEGER
);
CREATE INDEX history_down_user ON history_down(user_name, DownloadTime);

CREATE TABLE RecommendRs (
  RsType INTEGER,
  ResourceID INTEGER,
  Subject INTEGER,
  DownloadTimes INTEGER,
  StoreupTimes INTEGER,
  ChoicedType INTEGER,
  UpdateTime TEXT
);
CREATE INDEX RecommendRs_type ON RecommendRs(RsType);

-- Transfer tasks of the upload and download managers.
CREATE TABLE UploadTask (
  UserName TEXT,
  TaskID TEXT,
  ResourceID TEXT,
  filename TEXT,
  Status INTEGER DEFAULT 1,
  FileSize INTEGER DEFAULT 0,
  Progress INTEGER DEFAULT 0,
  CreateTime TEXT DEFAULT (datetime('now', 'localtime')),
  CompleteTime TEXT DEFAULT '1899-12-30 00:00:00',
  DelStatus INTEGER DEFAULT 0,
  DeleteTime TEXT DEFAULT '1899-12-30 00:00:00'
);
CREATE INDEX UploadTask_user ON UploadTask(UserName);
CREATE INDEX UploadTask_task ON UploadTask(TaskID);

-- Upload requests not yet turned into tasks, and the folder and node each task uploads to: what
-- a window that ended before its uploads did leaves for the next one.
CREATE TABLE UploadRequest (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  UserName TEXT,
  Path TEXT,
  FileType INTEGER,
  TargetDir INTEGER,
  ParentID INTEGER
);
CREATE TABLE UploadTaskTarget (
  TaskID TEXT PRIMARY KEY,
  UserName TEXT,
  DirID INTEGER,
  ParentID INTEGER
);

CREATE TABLE DownloadTask (
  UserName TEXT,
  TaskID TEXT,
  FileID TEXT,
  ResourceID TEXT,
  Title TEXT,
  FileName TEXT,
  Status INTEGER DEFAULT 1,
  FileSize INTEGER DEFAULT 0,
  Progress INTEGER DEFAULT 0,
  CreateTime TEXT DEFAULT (datetime('now', 'localtime')),
  CompleteTime TEXT DEFAULT '1899-12-30 00:00:00',
  DelStatus INTEGER DEFAULT 0,
  DeleteTime TEXT DEFAULT '1899-12-30 00:00:00'
);
CREATE INDEX DownloadTask_user ON DownloadTask(UserName);
CREATE INDEX DownloadTask_task ON DownloadTask(TaskID);

-- When each dictionary of the lesson-preparation server was downloaded last.
CREATE TABLE UpdateHistory (
  TableName TEXT,
  LastTime TEXT
);

-- Dictionaries of the lesson-preparation server.
CREATE TABLE BaseData (
  entry_id INTEGER,
  parent_entry_id INTEGER,
  entry_name TEXT,
  entry_desc TEXT,
  entry_type INTEGER,
  entry_no INTEGER,
  entry_group TEXT
);
CREATE INDEX BaseData_group ON BaseData(entry_group);

CREATE TABLE Catalog (
  entry_id INTEGER,
  parent_entry_id INTEGER,
  entry_name TEXT,
  entry_desc TEXT,
  entry_type INTEGER,
  entry_no INTEGER
);
CREATE INDEX Catalog_parent ON Catalog(parent_entry_id);

CREATE TABLE Books (
  ID INTEGER,
  BookName TEXT,
  Publish TEXT,
  Subject TEXT,
  Grade TEXT,
  Part TEXT
);

CREATE TABLE Chapters (
  ID INTEGER,
  BooksID INTEGER,
  Name TEXT,
  PID INTEGER,
  SortID INTEGER,
  ChapterType INTEGER
);
CREATE INDEX Chapters_book ON Chapters(BooksID);

CREATE TABLE TeacherInfo (
  TeacherID INTEGER,
  SubjectID INTEGER,
  GradeID INTEGER
);
CREATE INDEX TeacherInfo_teacher ON TeacherInfo(TeacherID);

CREATE TABLE CityCountySchoolList (
  DeptID INTEGER,
  DeptName TEXT,
  ParentId INTEGER,
  ShareLevel INTEGER
);
