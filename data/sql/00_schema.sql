-- Tables of the KMT-3 database. Names and columns are those the program and
-- the stored queries read; lengths of text columns are enforced by CHECKs
-- (a value that does not fit is refused, as a typed column would refuse it).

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

CREATE TABLE T_VO (
  VO       INTEGER PRIMARY KEY,
  NAME     VARCHAR(100) CHECK (length(NAME) <= 100),
  Selected BOOLEAN NOT NULL DEFAULT 0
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

CREATE TABLE T_Cell_ReadOnly (
  ID_Form    INTEGER NOT NULL,
  ID_Section INTEGER NOT NULL,
  ID_Row     INTEGER NOT NULL,
  ID_Col     INTEGER NOT NULL,
  PRIMARY KEY (ID_Form, ID_Section, ID_Row, ID_Col)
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
