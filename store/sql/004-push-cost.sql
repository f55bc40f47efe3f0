-- The line's store, version 4: less of the server's work for each session pushed. A push of a
-- Test All session's few hundred measurements spent most of its time on the measurement table's
-- two indexes; the one by name served no reader of the program's and cost a third of the rows'
-- insert. Engineers who look measurements up by name across sessions add it back by hand:
--     CREATE INDEX measurement_name ON measurement (name);
-- (db-init leaves an index it does not know of alone).
DROP INDEX IF EXISTS measurement_name;

-- As version 3's, and a record the store already holds at the same or a later state is kept
-- before any of its work: a session's state only ever moves forward, so the answer holds
-- whatever another push does meanwhile.
CREATE OR REPLACE FUNCTION korvex_put_session(doc jsonb, exact_text text, file text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    id uuid := (doc->>'runId')::uuid;
    held timestamptz;
    digest text;
    digest_key uuid;
    put boolean;
BEGIN
    SELECT last_update INTO held FROM board_session WHERE run_id = id;
    IF held >= (doc->>'lastUpdate')::timestamptz THEN
        RETURN 'kept';
    END IF;
    digest := korvex_digest_tests(doc);
    digest_key := md5(digest)::uuid;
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
    RETURN CASE WHEN held IS NULL THEN 'added' ELSE 'replaced' END;
END;
$$;
