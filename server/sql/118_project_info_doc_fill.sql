-- The project's document labels for filling report forms: each known fact of the project's
-- type as the label a form prints and its value with the unit, read with the caller's rights.
create or replace view public.project_info_doc_fill with (security_invoker = true) as
  select c.project_id, c.field_key, c.label as doc_label,
         case when c.unit is null or btrim(c.unit) = '' then c.value else c.value || ' ' || btrim(c.unit) end as value,
         c.sort_order
    from public.project_info_current c
   where c.value is not null and btrim(c.value) <> '';
revoke all on public.project_info_doc_fill from public, anon, authenticated;
grant select on public.project_info_doc_fill to authenticated, service_role;
