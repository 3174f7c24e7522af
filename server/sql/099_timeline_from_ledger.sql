-- The project timeline is defined beside the event ledger's read rule (104); the earlier
-- definer version goes first, so that one replaces it on every database.
drop function if exists public.query_project_timeline(uuid, timestamptz, uuid, integer);
