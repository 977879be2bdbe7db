-- Tables of the KMT-3 database. Names and columns are those the program and
-- the stored queries read; lengths of text columns are enforced by CHECKs
-- (a value that does not fit is refused, as a typed column would refuse it).
-- The database builder stamps the schema version (kSchemaVersion in
-- src/core/db/database.h) into the file and the program refuses a file of
-- another version: raise it with every change of the tables.

CREATE TABLE T_TYPE_DB (
  TYPE_DB INTEGER NOT NULL
);

CREATE TABLE T_INSTITUTION (
  ID                   INTEGER PRIMARY KEY,
  PARENT_ID            INTEGER CHECK (PARENT_ID IS NULL OR typeof(PARENT_ID) = 'integer'),
  NAME                 VARCHAR(255) CHECK (length(NAME) <= 255),
  NAME_FULL            TEXT,
  OKPO                 VARCHAR(8) CHECK (length(OKPO) <= 8),
  TER                  VARCHAR(5) CHECK (length(TER) <= 5),
  OKIN                 VARCHAR(2) CHECK (length(OKIN) <= 2),
  POST                 VARCHAR(255) CHECK (length(POST) <= 255),
  Leader_Fio           VARCHAR(100) CHECK (length(Leader_Fio) <= 100),
  Leader_Tel           VARCHAR(100) CHECK (length(Leader_Tel) <= 100),
  Responsible_Position VARCHAR(100) CHECK (length(Responsible_Position) <= 100),
  Responsible_Fio      VARCHAR(50) CHECK (length(Responsible_Fio) <= 50),
  Responsible_Tel      VARCHAR(50) CHECK (length(Responsible_Tel) <= 50),
  -- date-time as 'YYYY-MM-DD HH:MM:SS'
  Data                 DATETIME CHECK (Data IS NULL OR Data GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  TYPE_OU              INTEGER CHECK (TYPE_OU IS NULL OR typeof(TYPE_OU) = 'integer')
);

-- The figures: one row per institution, form, form of study, section, row
-- and dictionary value (0 for a total row).
CREATE TABLE T_DATA (
  ID         INTEGER NOT NULL REFERENCES T_INSTITUTION (ID) ON DELETE CASCADE,
  ID_FORM    INTEGER NOT NULL,
  ID_VO      INTEGER NOT NULL,
  ID_SECTION INTEGER NOT NULL,
  ID_ROW     INTEGER NOT NULL,
  DIC_VAL    INTEGER NOT NULL DEFAULT 0,
  GR3  DOUBLE DEFAULT 0, GR4  DOUBLE DEFAULT 0, GR5  DOUBLE DEFAULT 0, GR6  DOUBLE DEFAULT 0,
  GR7  DOUBLE DEFAULT 0, GR8  DOUBLE DEFAULT 0, GR9  DOUBLE DEFAULT 0, GR10 DOUBLE DEFAULT 0,
  GR11 DOUBLE DEFAULT 0, GR12 DOUBLE DEFAULT 0, GR13 DOUBLE DEFAULT 0, GR14 DOUBLE DEFAULT 0,
  GR15 DOUBLE DEFAULT 0, GR16 DOUBLE DEFAULT 0, GR17 DOUBLE DEFAULT 0, GR18 DOUBLE DEFAULT 0,
  GR19 DOUBLE DEFAULT 0, GR20 DOUBLE DEFAULT 0, GR21 DOUBLE DEFAULT 0, GR22 DOUBLE DEFAULT 0,
  GR23 DOUBLE DEFAULT 0, GR24 DOUBLE DEFAULT 0, GR25 DOUBLE DEFAULT 0, GR26 DOUBLE DEFAULT 0,
  GR27 DOUBLE DEFAULT 0, GR28 DOUBLE DEFAULT 0,
  PRIMARY KEY (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL)
) WITHOUT ROWID;

CREATE TABLE T_Forms (
  ID   INTEGER PRIMARY KEY,
  OKUD VARCHAR(20),
  YEAR INTEGER
);

-- LABEL is what the information panel shows after a page's caption,
-- following ". ".
CREATE TABLE T_VO (
  VO       INTEGER PRIMARY KEY,
  NAME     VARCHAR(100) CHECK (length(NAME) <= 100),
  Selected BOOLEAN NOT NULL DEFAULT 0,
  LABEL    VARCHAR(100) CHECK (length(LABEL) <= 100)
);

CREATE TABLE T_SECTION (
  ID_FORM    INTEGER NOT NULL,
  ID_SECTION INTEGER NOT NULL,
  ID_TYPE    INTEGER NOT NULL DEFAULT 1,
  NAME       VARCHAR(255),
  NAME_SHORT VARCHAR(50),
  CAPTION    TEXT,
  PRIMARY KEY (ID_FORM, ID_SECTION)
);

-- The forms of study a section is filled in for, in the order of the buttons
-- of its radio group "Выберите форму обучения", with their captions. A section
-- without rows here is not split by form of study: its figures carry ID_VO 0.
CREATE TABLE T_SECTION_VO (
  ID_FORM    INTEGER NOT NULL,
  ID_SECTION INTEGER NOT NULL,
  ID_VO      INTEGER NOT NULL CHECK (ID_VO IN (1, 3, 5, 7)),
  POS        INTEGER NOT NULL,
  ITEM       VARCHAR(50) NOT NULL,
  PRIMARY KEY (ID_FORM, ID_SECTION, ID_VO),
  UNIQUE (ID_FORM, ID_SECTION, POS)
);

-- Sections whose page is designed into the main window (ID_TYPE 1): their
-- inner pages, in tab order. A page shows the speciality rows of ID_ROW, added
-- from the dictionary query DIC_QUERY through a classifier window with the
-- caption DIC_CAPTION and the name column DIC_NAME_TITLE; ID_ROW 0 is the page
-- of total rows. ROW_CAPTION is the first of the two lines above the grid
-- (NULL: the section's NAME).
CREATE TABLE T_SECTION_PAGE (
  ID_FORM        INTEGER NOT NULL,
  ID_SECTION     INTEGER NOT NULL,
  PAGE_NUM       INTEGER NOT NULL,
  CAPTION        VARCHAR(100) NOT NULL,
  ID_ROW         INTEGER NOT NULL DEFAULT 0,
  ROW_CAPTION    VARCHAR(255),
  DIC_QUERY      VARCHAR(64),
  DIC_CAPTION    VARCHAR(100),
  DIC_NAME_TITLE VARCHAR(255),
  PRIMARY KEY (ID_FORM, ID_SECTION, PAGE_NUM),
  CHECK ((ID_ROW = 0) = (DIC_QUERY IS NULL))
);

-- The first column of the speciality grids of a designed section: the
-- dictionary entry of the row, with its title and width; FROZEN 1 keeps it in
-- view while the grid scrolls sideways.
CREATE TABLE T_SECTION_DIC_COL (
  ID_FORM    INTEGER NOT NULL,
  ID_SECTION INTEGER NOT NULL,
  NAME       VARCHAR(255) NOT NULL,
  Width      INTEGER NOT NULL,
  FROZEN     INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (ID_FORM, ID_SECTION)
);

CREATE TABLE T_SECTION_Appendix (
  ID_FORM    INTEGER NOT NULL,
  ID_SECTION INTEGER NOT NULL,
  ID_TYPE    INTEGER NOT NULL DEFAULT 1,
  CAPTION    TEXT,
  OKEI       VARCHAR(255),
  PRIMARY KEY (ID_FORM, ID_SECTION)
);

CREATE TABLE T_Form_Row (
  ID                 INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_FORM            INTEGER NOT NULL,
  ID_SECTION         INTEGER NOT NULL,
  ID_ROW_NUM         INTEGER NOT NULL,
  ID_ROW_NUM_Display VARCHAR(50) CHECK (length(ID_ROW_NUM_Display) <= 50),
  NAME_ROW           VARCHAR(200) CHECK (length(NAME_ROW) <= 200),
  NAME_TAB_ROW       VARCHAR(255) CHECK (length(NAME_TAB_ROW) <= 255),
  ID_TYPE_ROW        INTEGER,
  SECTION_TYPE       INTEGER NOT NULL DEFAULT 1,
  UNIQUE (ID_FORM, ID_SECTION, ID_ROW_NUM)
);

CREATE TABLE T_Form_Col (
  ID                 INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_FORM            INTEGER NOT NULL,
  ID_SECTION         INTEGER NOT NULL,
  ID_COLUMN_NUM      INTEGER NOT NULL,
  ID_Type_Col        INTEGER NOT NULL,
  NAME               VARCHAR(255) CHECK (length(NAME) <= 255),
  Width              INTEGER,
  Field              VARCHAR(50),
  Alignment          VARCHAR(50),
  FieldDisplayFormat TEXT,
  FieldEditFormat    TEXT,
  UNIQUE (ID_FORM, ID_SECTION, ID_COLUMN_NUM)
);

CREATE TABLE T_Form_Col_Appendix (
  ID                 INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_FORM            INTEGER NOT NULL,
  ID_SECTION         INTEGER NOT NULL,
  ID_COLUMN_NUM      INTEGER NOT NULL,
  ID_Type_Col        INTEGER NOT NULL,
  NAME               VARCHAR(255) CHECK (length(NAME) <= 255),
  Width              INTEGER,
  Field              VARCHAR(50),
  Alignment          VARCHAR(50),
  FieldDisplayFormat TEXT,
  FieldEditFormat    TEXT,
  UNIQUE (ID_FORM, ID_SECTION, ID_COLUMN_NUM)
);

-- Cells that may not be typed into, drawn on a shaded face. ID_Col is the
-- column's ID_COLUMN_NUM in T_Form_Col. SHOW_VALUE 0: "X" is drawn instead of
-- the value (the form does not ask for the figure); 1: the value is shown (it
-- is computed). DIC_ROWS 0: the total row ID_Row; 1: every speciality row of
-- row ID_Row.
CREATE TABLE T_Cell_ReadOnly (
  ID_Form    INTEGER NOT NULL,
  ID_Section INTEGER NOT NULL,
  ID_Row     INTEGER NOT NULL,
  ID_Col     INTEGER NOT NULL,
  SHOW_VALUE INTEGER NOT NULL DEFAULT 0 CHECK (SHOW_VALUE IN (0, 1)),
  DIC_ROWS   INTEGER NOT NULL DEFAULT 0 CHECK (DIC_ROWS IN (0, 1)),
  PRIMARY KEY (ID_Form, ID_Section, ID_Row, ID_Col, DIC_ROWS)
);

-- The control protocol, in the order the violations were found.
CREATE TABLE T_ERROR (
  ID         INTEGER,
  Form_ID    INTEGER,
  VO_ID      INTEGER,
  Section_ID INTEGER,
  STRK       INTEGER,
  DIC_VAL    INTEGER,
  Name       VARCHAR(255),
  ERR        VARCHAR(255)
);

CREATE TABLE T_REGION (
  TER  VARCHAR(5) PRIMARY KEY CHECK (length(TER) <= 5),
  ER   VARCHAR(3) CHECK (length(ER) <= 3),
  Name VARCHAR(50) CHECK (length(Name) <= 50)
);

CREATE TABLE T_TITUL_TYPE (
  ID   INTEGER PRIMARY KEY,
  NAME VARCHAR(50) CHECK (length(NAME) <= 50)
);

-- Dictionaries of the speciality rows. DIC_TYPE: 1 specialities by the list
-- of specialities of secondary vocational education, 2 specialities by OKSO,
-- 3 states of the CIS, the Baltic states, Georgia, Abkhazia and South Ossetia,
-- 4 all other states. ID_DIC is what T_DATA.DIC_VAL stores, and a function of
-- the list and the code, so that it never changes and names its entry without
-- the database: DIC_TYPE * 1000000 + the six-digit code for the specialities,
-- 300000 + the three-digit OKSM code for the states, whichever list holds them.
CREATE TABLE T_DICTIONARY (
  ID_DIC   INTEGER PRIMARY KEY,
  DIC_TYPE INTEGER NOT NULL,
  KOD      VARCHAR(20) NOT NULL,
  NAME     VARCHAR(255) NOT NULL
);
CREATE INDEX T_DICTIONARY_TYPE ON T_DICTIONARY (DIC_TYPE, KOD);

-- Stored queries that take parameters: run by name, parameters bound by
-- position (?1, ?2, ... in the order the caller passes them). Parameterless
-- stored queries are views.
CREATE TABLE T_QUERY (
  NAME VARCHAR(64) PRIMARY KEY COLLATE NOCASE,
  SQL  TEXT NOT NULL
);
