-- The line's store, version 3: what the summary reads of a session as columns of its own, and the
-- tests' part of it once per distinct text. Reading a JSON digest of every session cost the
-- summary four seconds over a hundred thousand; most sessions of a line share their tests' part
-- (the same titles, the same outcomes), so the program reads each such part once.

-- The tests as the summary reads them, in the record's own shape and text: each test's title and
-- outcome and its attempts' outcomes, in order. The summary sums them up by the folder's code.
CREATE FUNCTION korvex_digest_tests(doc jsonb) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
SELECT coalesce((SELECT jsonb_agg(jsonb_build_object('title', t->'title', 'outcome', t->'outcome',
        'attempts', coalesce((SELECT jsonb_agg(jsonb_build_object('outcome', a->'outcome') ORDER BY j)
            FROM jsonb_array_elements(t->'attempts') WITH ORDINALITY AS x(a, j)), '[]'::jsonb)) ORDER BY i)
    FROM jsonb_array_elements(doc->'tests') WITH ORDINALITY AS y(t, i)), '[]'::jsonb)::text
$$;

-- Each distinct tests' part, by the MD5 of its text. Never removed with a session: a part no
-- session names any more is a few hundred bytes, and the next session like it names it again. The
-- key is not unique: two pushes that met at a new part, each waiting for the other's to commit,
-- would stop each other; instead each may add it, the same text twice.
CREATE TABLE summary_tests (
    key uuid NOT NULL,
    tests text NOT NULL
);
CREATE INDEX summary_tests_key ON summary_tests (key);

-- The summary's own columns, beside the typed ones: the record's exact text of its run id and
-- times (the summary sorts and shows them as the record has them) and the key of its tests' part.
ALTER TABLE board_session ADD COLUMN run_text text, ADD COLUMN start_text text,
    ADD COLUMN last_update_text text, ADD COLUMN tests_key uuid;
INSERT INTO summary_tests (key, tests)
SELECT DISTINCT md5(tests)::uuid, tests FROM (SELECT korvex_digest_tests(record) AS tests FROM board_session) AS d;
UPDATE board_session SET run_text = record->>'runId', start_text = record->>'start',
    last_update_text = record->>'lastUpdate', tests_key = md5(korvex_digest_tests(record))::uuid;
ALTER TABLE board_session ALTER COLUMN run_text SET NOT NULL, ALTER COLUMN start_text SET NOT NULL,
    ALTER COLUMN last_update_text SET NOT NULL, ALTER COLUMN tests_key SET NOT NULL;

-- Superseded by the columns above.
ALTER TABLE board_session DROP COLUMN digest;
DROP FUNCTION korvex_digest(jsonb);

-- As version 2's, the summary's columns put with the session.
CREATE OR REPLACE FUNCTION korvex_put_session(doc jsonb, exact_text text, file text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    id uuid := (doc->>'runId')::uuid;
    digest text := korvex_digest_tests(doc);
    digest_key uuid := md5(digest)::uuid;
    existed boolean;
    put boolean;
BEGIN
    SELECT true INTO existed FROM board_session WHERE run_id = id;
    INSERT INTO summary_tests (key, tests) SELECT digest_key, digest
    WHERE NOT EXISTS (SELECT FROM summary_tests WHERE key = digest_key);
    INSERT INTO board_session AS s (run_id, station_host, login, software_name, software_version,
        library_file, board_host, model, serial, channels, start_time, last_update, end_time,
        complete, verdict, options, source_file, record, record_text, run_text, start_text,
        last_update_text, tests_key)
    VALUES (id, doc#>>'{station,hostName}', doc#>>'{station,login}', doc#>>'{software,name}',
        doc#>>'{software,version}', doc#>>'{station,library}', doc#>>'{board,host}',
        doc#>>'{board,model}', doc#>>'{board,serial}', (doc#>>'{board,profile,channels}')::integer,
        (doc->>'start')::timestamptz, (doc->>'lastUpdate')::timestamptz, (doc->>'end')::timestamptz,
        (doc->>'complete')::boolean, doc->>'verdict',
        (SELECT a->'options' FROM jsonb_array_elements(doc->'tests') WITH ORDINALITY AS t(test, i),
             jsonb_array_elements(t.test->'attempts') WITH ORDINALITY AS x(a, j)
         WHERE a ? 'options' ORDER BY a->>'start' DESC, i DESC, j DESC LIMIT 1),
        file, doc, exact_text, doc->>'runId', doc->>'start', doc->>'lastUpdate', digest_key)
    ON CONFLICT (run_id) DO UPDATE SET station_host = excluded.station_host, login = excluded.login,
        software_name = excluded.software_name, software_version = excluded.software_version,
        library_file = excluded.library_file, board_host = excluded.board_host,
        model = excluded.model, serial = excluded.serial, channels = excluded.channels,
        start_time = excluded.start_time, last_update = excluded.last_update,
        end_time = excluded.end_time, complete = excluded.complete, verdict = excluded.verdict,
        options = excluded.options, source_file = excluded.source_file, record = excluded.record,
        record_text = excluded.record_text, run_text = excluded.run_text,
        start_text = excluded.start_text, last_update_text = excluded.last_update_text,
        tests_key = excluded.tests_key
    WHERE s.last_update < excluded.last_update
    RETURNING true INTO put;
    IF put IS NULL THEN
        RETURN 'kept';
    END IF;
    DELETE FROM session_test WHERE run_id = id;
    INSERT INTO session_test (run_id, panel, title, outcome)
    SELECT id, (test->>'panel')::integer, test->>'title', test->>'outcome'
    FROM jsonb_array_elements(doc->'tests') AS test;
    INSERT INTO test_attempt (run_id, panel, attempt, start_time, end_time, started_by, outcome,
        not_applicable_reason, options, lines)
    SELECT id, (test->>'panel')::integer, j::integer, (a->>'start')::timestamptz,
        (a->>'end')::timestamptz, a->>'startedBy', a->>'outcome', a->>'notApplicableReason',
        a->'options', ARRAY(SELECT jsonb_array_elements_text(a->'lines'))
    FROM jsonb_array_elements(doc->'tests') AS test,
        jsonb_array_elements(test->'attempts') WITH ORDINALITY AS x(a, j);
    RETURN CASE WHEN existed THEN 'replaced' ELSE 'added' END;
END;
$$;
