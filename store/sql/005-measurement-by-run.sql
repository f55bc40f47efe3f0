-- The line's store, version 5: a session's measurements found by an index on their run id alone,
-- in place of the primary key on (run_id, panel, attempt, position). A push puts each session's
-- few hundred measurements together under a run id no other session has; the key's entries for
-- them landed in one place of a key ordered by random run ids and left its pages half full,
-- larger than the rows themselves and most of the push's time on the server. One entry per run
-- id, its rows' places listed behind it, costs a fraction of that. No row is put twice: a
-- session's measurements go in only once its earlier ones went, under the session's row lock.
ALTER TABLE measurement DROP CONSTRAINT IF EXISTS measurement_pkey;
CREATE INDEX measurement_run ON measurement (run_id);
