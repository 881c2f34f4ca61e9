class{{}
c
{}/
/