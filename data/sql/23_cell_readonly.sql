-- Cells of the built pages that the form does not allow to fill: shown shaded
-- with "X" and locked. ID_Row is T_DATA.ID_ROW; ID_Col is the position of the
-- grid column (ID_COLUMN_NUM), which on the built pages is the column's number
-- on the form (GR3 stands in position 3). Only parts of a total are locked,
-- never a total or the left side of a ratio, so a locked 0 keeps every
-- control ratio satisfiable.

INSERT INTO T_Cell_ReadOnly (ID_Form, ID_Section, ID_Row, ID_Col) VALUES
-- 2.3: the paid students of rows 06-08 are not split by academic leave and
-- individual study plans (columns 15-18).
  (22, 7, 6, 15), (22, 7, 6, 16), (22, 7, 6, 17), (22, 7, 6, 18),
  (22, 7, 7, 15), (22, 7, 7, 16), (22, 7, 7, 17), (22, 7, 7, 18),
  (22, 7, 8, 15), (22, 7, 8, 16), (22, 7, 8, 17), (22, 7, 8, 18),
-- 2.5: full state support (column 5) and the one-off allowance on graduation
-- (column 7) are granted to orphans only (rows 01, 02).
  (22, 9, 3, 5), (22, 9, 3, 7),
  (22, 9, 4, 5), (22, 9, 4, 7),
  (22, 9, 5, 5), (22, 9, 5, 7),
-- 2.6: holders of a vocational diploma of the secondary or higher level
-- (rows 09-12) are not admitted to programmes on the basis of basic general
-- education (columns 3-5).
  (22, 10, 9, 3), (22, 10, 9, 4), (22, 10, 9, 5),
  (22, 10, 10, 3), (22, 10, 10, 4), (22, 10, 10, 5),
  (22, 10, 11, 3), (22, 10, 11, 4), (22, 10, 11, 5),
  (22, 10, 12, 3), (22, 10, 12, 4), (22, 10, 12, 5),
-- 2.7: the unified state examination (row 05) is taken after the 11th form,
-- the state final attestation of the 9th form (row 06) after the 9th; graduates
-- of secondary and higher vocational education (row 14) have finished
-- secondary (full) general education.
  (22, 11, 5, 3), (22, 11, 5, 4), (22, 11, 5, 5),
  (22, 11, 6, 6), (22, 11, 6, 7), (22, 11, 6, 8),
  (22, 11, 14, 3), (22, 11, 14, 4), (22, 11, 14, 5),
-- 2.10: nobody graduates at 16 years of age or younger (rows 02-04, columns 9-11).
  (22, 14, 2, 9), (22, 14, 2, 10), (22, 14, 2, 11),
  (22, 14, 3, 9), (22, 14, 3, 10), (22, 14, 3, 11),
  (22, 14, 4, 9), (22, 14, 4, 10), (22, 14, 4, 11),
-- 3.1.1: qualification categories (columns 12, 13) are awarded to teaching
-- staff only, so not to support and service staff (rows 17, 18) nor to persons
-- under civil-law contracts (row 20), who hold no post, part-time or not
-- (column 18); staff on parental leave (row 19) are shown by education and sex
-- only.
  (22, 15, 17, 12), (22, 15, 17, 13),
  (22, 15, 18, 12), (22, 15, 18, 13),
  (22, 15, 19, 12), (22, 15, 19, 13), (22, 15, 19, 14), (22, 15, 19, 15), (22, 15, 19, 16), (22, 15, 19, 18),
  (22, 15, 20, 12), (22, 15, 20, 13), (22, 15, 20, 18);
