{ A million calls of a procedure with two parameters that sets a property of a host object, as
  band events do (Memo is the host's object). }
var Total: Integer;

procedure Paint(row, base: Integer);
begin
  Memo.Color := base + row mod 7;
end;

procedure Rows;
var i: Integer;
begin
  for i := 1 to 1000000 do
    Paint(i, 100);
end;

begin
  Rows;
  Total := Memo.Color;
end.
