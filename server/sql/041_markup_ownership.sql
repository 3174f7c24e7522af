-- An upsert that names another author's row, or a deleted one, skips that row instead of
-- failing: the conflict check of an upsert must see the existing row, and row security hides
-- other authors' private rows, so without this the whole save would be refused. The trigger's
-- name sorts before markups_before_write, so it runs first, before the conflict check.

-- Is (sheet, ann id) held by a row the caller may not write through the table? Answers only
-- members of the sheet's project, who may write there; for anyone else the insert is refused
-- by markups_before_write anyway.
create or replace function public.markup_slot_taken(p_sheet uuid, p_ann_id text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.sheet_role(p_sheet) is not null and exists (
    select 1 from public.markups m
     where m.sheet_id = p_sheet and m.ann_id = p_ann_id
       and (m.author is distinct from auth.uid() or m.deleted_at is not null))
$$;
revoke execute on function public.markup_slot_taken(uuid, text) from public, anon;

create or replace function public.markups_skip_taken() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if current_user in ('authenticated', 'anon') and public.markup_slot_taken(new.sheet_id, new.ann_id) then
    return null;
  end if;
  return new;
end $$;

drop trigger if exists markups_a_skip_taken on public.markups;
create trigger markups_a_skip_taken before insert on public.markups
  for each row execute function public.markups_skip_taken();
