{ A million pieces of one to three digits appended to one growing text, each piece put in a
  variable first. }
var Total: Integer;

function Build: Integer;
var s, piece: String; i: Integer;
begin
  s := '';
  for i := 1 to 1000000 do begin
    piece := IntToStr(i mod 1000);
    s := s + piece;
  end;
  Result := Length(s);
end;

begin
  Total := Build;
end.
