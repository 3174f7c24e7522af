-- The signed-in user's pending invitations with the project's name and who sent each one: before
-- accepting, the invitee reads neither the project nor the inviter's account.
create or replace function public.my_pending_invitations()
returns table (id uuid, project_id uuid, project_name text, inviter_name text, role text, expires_at timestamptz)
language sql stable security definer set search_path = public, pg_temp as $$
  select i.id, i.project_id, p.name,
         coalesce(public.user_display_name(u.raw_user_meta_data), u.email, ''), i.role, i.expires_at
    from public.invitations i
    join public.projects p on p.id = i.project_id
    left join auth.users u on u.id = i.invited_by
   where i.email = public.my_confirmed_email() and i.status = 'pending' and i.expires_at > now()
   order by i.expires_at
$$;
revoke execute on function public.my_pending_invitations() from public, anon;
grant execute on function public.my_pending_invitations() to authenticated, service_role;
