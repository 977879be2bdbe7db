-- Appendix parts: a second grid under the main one that shows the rows of
-- SECTION_TYPE 2 of its section. ID_TYPE 2: built with the page from this
-- description; 1: the page is designed into the main window and only its
-- heading and columns come from here.

INSERT INTO T_SECTION_Appendix (ID_FORM, ID_SECTION, ID_TYPE, CAPTION, OKEI) VALUES
  (22, 5, 1, 'Справка', 'Код по ОКЕИ: человек-792'),
  (22, 6, 2, 'Справка', 'Код по ОКЕИ: человек-792');

-- 2.1.3: rows 05-09 (one figure each).
INSERT INTO T_Form_Col_Appendix (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, NAME, Width, Field, Alignment, FieldDisplayFormat, FieldEditFormat) VALUES
  (22, 5, 1, 1, ' |1', 419, 'ID_ROW_NAME', '1', NULL, NULL),
  (22, 5, 2, 1, '№ строки|2', 45, 'ID_ROW_NUM_Display', '2', NULL, NULL),
  (22, 5, 3, 2, ' | ', 80, 'GR4', '3', '0', '0');

-- 2.2: row 17, the number of students at the start of the period.
INSERT INTO T_Form_Col_Appendix (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, NAME, Width, Field, Alignment, FieldDisplayFormat, FieldEditFormat) VALUES
  (22, 6, 1, 1, 'Наименование показателей|1', 300, 'ID_ROW_NAME', '1', NULL, NULL),
  (22, 6, 2, 1, '№ строки|2', 45, 'ID_ROW', '2', NULL, NULL),
  (22, 6, 3, 2, 'Всего|3', 70, 'GR3', '3', '0', '0'),
  (22, 6, 4, 2, 'в том числе за счет средств|бюджетов всех уровней|4', 90, 'GR4', '3', '0', '0'),
  (22, 6, 5, 2, 'в том числе за счет средств|с полным возмещением стоимости обучения|5', 100, 'GR5', '3', '0', '0');
