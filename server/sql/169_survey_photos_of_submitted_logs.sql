-- A survey photo that a submitted log names is part of that log's record: no one removes it
-- (and so no one puts another file in its place), the uploader and the owner included. To a
-- caller who cannot view the project every photo is kept, which also tells them nothing.
create or replace function public.survey_photo_kept(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select not public.caller_may_view(public.drawing_project_of(p_name))
      or exists (
    select 1
      from public.inspection_logs l,
           jsonb_array_elements(case when jsonb_typeof(l.body -> 'entries') = 'array' then l.body -> 'entries' else '[]' end) e,
           jsonb_array_elements(case when jsonb_typeof(e -> 'photos') = 'array' then e -> 'photos' else '[]' end) p
     where l.project_id = public.drawing_project_of(p_name)
       and l.status = 'submitted'
       and p ->> 'path' = p_name)
$$;
revoke execute on function public.survey_photo_kept(text) from public, anon;
grant execute on function public.survey_photo_kept(text) to authenticated, service_role;

-- Restrictive, so that no other removal rule of the bucket lets it go either.
drop policy if exists drawings_survey_kept on storage.objects;
create policy drawings_survey_kept on storage.objects as restrictive for delete to authenticated
  using (not (bucket_id = 'drawings' and public.is_survey_photo_name(name) and public.survey_photo_kept(name)));
