-- A client whose refresh answer was lost retries with the same token: within a short grace
-- that retry is answered from the token's successor instead of ending the session.
alter table auth.refresh_tokens add column if not exists parent_id bigint references auth.refresh_tokens (id) on delete set null;
alter table auth.refresh_tokens add column if not exists revoked_at timestamptz;
