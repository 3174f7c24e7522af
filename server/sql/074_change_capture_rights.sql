-- Deleted sheets and markups reach only subscribers who may view their project: their old
-- records keep the key and the project, and nothing else a filter could probe.
select realtime.enable_capture('public.sheets', array['id', 'project_id']);
select realtime.enable_capture('public.markups', array['id', 'project_id']);
